var fS_name = "坏点基金";var Data_netWorthTrend = [{"x":1715788800000,"y":1.05},{"x":1715875200000,"y":null}];var syl_1y="0.45";

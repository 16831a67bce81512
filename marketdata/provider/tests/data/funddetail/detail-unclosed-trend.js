var fS_name = "新发基金A";var Data_netWorthTrend = [{"x":1715875200000,"y":1.0

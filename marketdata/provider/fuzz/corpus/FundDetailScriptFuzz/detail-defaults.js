var Data_netWorthTrend = [{"y":1.1},{"x":1715875200000},{"x":1715875200000,"y":0,"equityReturn":null},{"x":1715788800000,"y":-0.5,"equityReturn":1.5},{"x":1715788800000,"y":-0.5,"equityReturn":1.5}];
var Data_rateInSimilarType = [{"x":1715875200000,"y":7,"sc":"12.5"},{"y":8}];
var Data_fluctuationScale = {"categories":["2023-09-30","2023-12-31","2024-03-31","2024-06-30"],"series":[{"y":1.5},{"y":2.5,"mom":"66.67%"},{"y":3.5,"mom":null}]};
var Data_netWorthTrend = [{"x":1715875200000,"y":7.77}];

var fS_name = "残缺基金";
var Data_netWorthTrendSecond = [{"x":1715875200000,"y":9.99}];
var Data_netWorthTrend = [{"x":1715875200000,"y":1.0}];
var Data_rateInSimilarType = [{"x":1715875200000,"y":3,"sc":12}];
var Data_fluctuationScale = {"categories":["2024-03-31"],"series":[{"mom":"1%"}]};
var Data_currentFundManager = {"name":"不是数组"};
var Data_assetAllocation = {"series":[{"name":"股票占净比","data":[80,null]}],"categories":["2023-12-31"]};

var fS_name = "测试基金";var Data_netWorthTrend = [{"x":1715788800000,"y":1.0500,"equityReturn":0.10,"unitMoney":""},{"x":1715875200000,"y":-1.0000,"equityReturn":-195.24,"unitMoney":""}];

var fS_name="无空格名称";
var syl_1y	=	"0.45";
var syl_3y =
"1.23";
var syl_6y = 5.67;
var syl_1n = "";
var Data_netWorthTrend	=[{"x":1715875200000,"y":1.5}];
var Data_currentFundManager
=[{"name":"不读"}];

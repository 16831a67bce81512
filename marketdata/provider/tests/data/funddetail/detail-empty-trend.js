var fS_name = "新发基金A";var fS_code = "020001";var Data_netWorthTrend = [];var Data_ACWorthTrend = [];

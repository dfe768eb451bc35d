-- Initial rows of a new account set.
-- Statements end with ';' at the end of a line; lines starting with "--" are comments.

-- The built-in administrator: not subject to permissions, logs in with an empty password.
INSERT INTO ZLUSERINFO (USERNAME, USERPASSWORD, USERNOTE, USESTATE, USERWENTI, USERDAAN, USERCODE)
VALUES ('admin', '', '系统内置管理员', 1, '', '', 'admin');

-- Company information printed as the title of every report; the user fills in the rest.
INSERT INTO ZLCOMPANY (COMPANYNAME, COMPANYMAN, COMPANYADDR, COMPANYPHONE, COMPANYFAX,
    COMPANYEMAIL, COMPANYURL, COMPANYYB, COMPANYNOTE)
VALUES ('我的公司', '', '', '', '', '', '', '', '');

-- Preset lookup entries: units (6), settlement methods (7), delivery methods (8).
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('个', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('件', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('箱', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('包', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('千克', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('米', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('台', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('套', 6);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('现金', 7);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('转账', 7);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('微信', 7);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('支付宝', 7);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('月结', 7);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('送货上门', 8);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('客户自提', 8);
INSERT INTO ZLTYPE (TYPENAME, TYPE) VALUES ('物流托运', 8);

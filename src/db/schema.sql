-- The clinic database as the program is delivered with it: eight tables.
-- Column order matters: the drug, examination and treatment lists read their
-- columns by position. Columns compared as numbers carry numeric affinity, so
-- a stored '7' lies between '5' and '10' while '' stays ''. Temperature and
-- blood sugar are measured with decimals: as reals, 37.0 reads back as 37.0.
-- Keys are AUTOINCREMENT: a deleted patient's, drug's or item's id lives on in
-- visits, prescription lines and templates, so it must never be handed to a
-- new row. Visits are never physically deleted, so a new visit still gets the
-- largest JZID plus one, the number reception shows before saving.

CREATE TABLE 患者资料库 (
    HID INTEGER PRIMARY KEY AUTOINCREMENT,
    姓名 TEXT,
    性别 TEXT,
    年龄 NUMERIC,
    生日 TEXT,
    电话 TEXT,
    身份证号 TEXT,
    住址 TEXT,
    高血压 TEXT,
    糖尿病 TEXT,
    过敏史 TEXT,
    过敏源 TEXT,
    拼音简码 TEXT,
    用户名 TEXT,
    添加时间 TEXT DEFAULT (datetime('now', 'localtime'))
);

CREATE TABLE 接诊记录 (
    JZID INTEGER PRIMARY KEY AUTOINCREMENT,
    日期 TEXT,
    患者ID INTEGER,
    姓名 TEXT,
    拼音简码 TEXT,
    性别 TEXT,
    年龄 NUMERIC,
    岁月 TEXT,
    电话 TEXT,
    身份证 TEXT,
    住址 TEXT,
    糖尿病 TEXT,
    高血压 TEXT,
    过敏史 TEXT,
    过敏源 TEXT,
    体温 REAL,
    心率 TEXT,
    收缩压 NUMERIC,
    舒张压 NUMERIC,
    呼吸 TEXT,
    血糖 REAL,
    主诉 TEXT,
    症状及体征 TEXT,
    初步诊断 TEXT,
    西药处方 TEXT,
    中药处方 TEXT,
    中药用法 TEXT,
    中药剂次 TEXT,
    检查项目 TEXT,
    治疗方 TEXT,
    西药费 TEXT,
    中药费 TEXT,
    检查费 TEXT,
    治疗费 TEXT,
    合计 TEXT,
    实际入账 TEXT,
    欠费 NUMERIC,
    医嘱 TEXT,
    提交人 TEXT,
    医生 TEXT,
    删除 TEXT DEFAULT '假'
);

CREATE TABLE 药品表 (
    YID INTEGER PRIMARY KEY AUTOINCREMENT,
    商品名 TEXT,
    规格 TEXT,
    单位 TEXT,
    常用剂量 TEXT,
    剂量单位 TEXT,
    用法 TEXT,
    价格 TEXT,
    类别 TEXT,
    拼音简码 TEXT,
    出库量 REAL,
    添加时间 TEXT
);

CREATE TABLE 西药经验方 (
    XCID INTEGER PRIMARY KEY AUTOINCREMENT,
    处方名称 TEXT,
    处方组成 TEXT,
    金额 TEXT,
    提交人 TEXT
);

CREATE TABLE 中药经验方 (
    ZCID INTEGER PRIMARY KEY AUTOINCREMENT,
    处方名称 TEXT,
    处方组成 TEXT,
    用法 TEXT,
    金额 TEXT,
    提交人 TEXT
);

CREATE TABLE 检查项目 (
    JCID INTEGER PRIMARY KEY AUTOINCREMENT,
    项目名称 TEXT,
    单位 TEXT,
    单价 TEXT,
    提交人 TEXT,
    添加时间 TEXT DEFAULT (datetime('now'))
);

CREATE TABLE 治疗项目 (
    ZLID INTEGER PRIMARY KEY AUTOINCREMENT,
    项目名称 TEXT,
    单位 TEXT,
    单价 TEXT,
    提交人 TEXT,
    添加时间 TEXT DEFAULT (datetime('now'))
);

CREATE TABLE 诊断名称 (
    ZDID INTEGER PRIMARY KEY AUTOINCREMENT,
    疾病名称 TEXT
);

-- The lookups by name, by a visit's patient and by a visit's date. A file
-- without them works the same, only slower.
CREATE INDEX 患者资料库_姓名 ON 患者资料库 (姓名);
CREATE INDEX 接诊记录_患者ID ON 接诊记录 (患者ID);
CREATE INDEX 接诊记录_日期 ON 接诊记录 (日期);

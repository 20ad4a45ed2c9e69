-- Kestrel's local database "kstl.gdb": purchase records, answers, code tables, lists, goods buttons.
-- The file is created with DEFAULT CHARACTER SET UTF8; widths are in characters.
-- Statements end with ";" (or the terminator of SET TERM), as isql reads them.

CREATE GENERATOR gen_master_ser;
CREATE GENERATOR gen_sendNo;
CREATE GENERATOR gen_button_ser;
CREATE GENERATOR gen_details_ser;

-- Purchase records ------------------------------------------------------------------------------------

CREATE TABLE HEADER_TABLE (
  MASTER_SER       BIGINT NOT NULL,
  SENDERID         CHAR(21) NOT NULL,
  SENDERIDTYPE     CHAR(1) NOT NULL,
  SENDNO           CHAR(17) NOT NULL,
  PROCEDURESID     CHAR(1) NOT NULL,
  VERSION_         CHAR(3) NOT NULL,
  NAME             VARCHAR(39) NOT NULL,
  NATION           CHAR(3) NOT NULL,
  BIRTH            DATE NOT NULL,
  STATUS           CHAR(2) NOT NULL,
  LANDDATE         DATE NOT NULL,
  DOCTYPE          CHAR(1) NOT NULL,
  PASSPORTNO       VARCHAR(11),
  LANDINGPERMITNO  VARCHAR(15),
  PORTTYPE         CHAR(1),
  DEPARTDATE       DATE,
  PORT             CHAR(3),
  VEHICLE          VARCHAR(7),
  SHOPID           CHAR(21) NOT NULL,
  SHOPTYPE         CHAR(1),
  SUMORNOT         CHAR(1),
  SHOPNAME         VARCHAR(70) NOT NULL,
  SHOPPLACE        VARCHAR(70) NOT NULL,
  BIZNAME          VARCHAR(50) NOT NULL,
  BIZPLACE         VARCHAR(50) NOT NULL,
  SELLDATE         DATE NOT NULL,
  SELLTIME         TIME,
  RECEIPTNO        CHAR(10),
  TRANSORNOT       CHAR(1) NOT NULL,
  TRANSNAME        VARCHAR(30),
  GENERALTOTAL     INTEGER NOT NULL,
  CONSUMTOTAL      INTEGER NOT NULL,
  LQEXEMPTORNOT    CHAR(1) NOT NULL,
  LQTOTAL          INTEGER,
  LQTOTALNUM       INTEGER,
  NOTE             VARCHAR(80),
  HTTP_STATUS      CHAR(3),
  HTTP_TIMESTAMP   TIMESTAMP,
  RECENT_RESULT    CHAR(8),
  COPY             CHAR(1),
  CONSTRAINT PK_HEADER_TABLE PRIMARY KEY (MASTER_SER)
);

-- Records by status ("470"), the day range of the send-result list (SENDNO as text), the counts by
-- sale day and the headquarters copy (COPY).
CREATE INDEX HEADER_HTTP_STATUS_IDX ON HEADER_TABLE (HTTP_STATUS);
CREATE INDEX HEADER_SENDNO_IDX ON HEADER_TABLE (SENDNO);
CREATE INDEX HEADER_SELLDATE_IDX ON HEADER_TABLE (SELLDATE);
CREATE INDEX HEADER_COPY_IDX ON HEADER_TABLE (COPY);
-- The records still waiting for the sender (neither "201" nor "470", no status included), by key:
-- the sender and the close question read only these, however many are accepted. A query uses it
-- only with exactly this expression (PurchaseRecordStore::waitingKey); files made before it get it
-- when they are connected.
CREATE INDEX HEADER_WAITING_IDX ON HEADER_TABLE
  COMPUTED BY (CASE WHEN HTTP_STATUS IN ('201', '470') THEN NULL ELSE MASTER_SER END);
-- The same visitor's records of a sale day, found by the visitor (PurchaseRecordStore::visitorKey,
-- repeated exactly): a visitor has few records, a day has many. Files made before it get it when
-- they are connected.
CREATE INDEX HEADER_VISITOR_IDX ON HEADER_TABLE
  COMPUTED BY (CASE WHEN COALESCE(TRIM(PASSPORTNO), '') = '' THEN ' ' || TRIM(LANDINGPERMITNO) ELSE TRIM(PASSPORTNO) END);

CREATE TABLE DETAILS_TABLE (
  DETAILS_SER   BIGINT NOT NULL,
  MASTER_SER    BIGINT NOT NULL,
  SERIAL        INTEGER NOT NULL,
  GOODSTYPE     CHAR(1) NOT NULL,
  GOODS_NAME    VARCHAR(50) NOT NULL,
  JANCODE       CHAR(13),
  NUMBER        INTEGER NOT NULL,
  UNIT          VARCHAR(5),
  UNITPRICE     INTEGER,
  PRICE         INTEGER NOT NULL,
  REDUCED       CHAR(1) NOT NULL,
  LQINDIVIDUAL  CHAR(1) NOT NULL,
  LQCODE        CHAR(3),
  LQALCOHOL     INTEGER,
  LQTAXRATE     INTEGER,
  LQCAPACITY    INTEGER,
  LQNUMBER      INTEGER,
  SENDNO        CHAR(17),
  CONSTRAINT PK_DETAILS_TABLE PRIMARY KEY (DETAILS_SER)
);

CREATE INDEX DETAILS_IDX ON DETAILS_TABLE (MASTER_SER, DETAILS_SER);
-- The goods-line search of the send-result list selects lines by their day range.
CREATE INDEX DETAILS_SENDNO_IDX ON DETAILS_TABLE (SENDNO);

SET TERM ^ ;
CREATE TRIGGER DETAILS_TABLE_BI FOR DETAILS_TABLE
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.DETAILS_SER IS NULL) THEN
    NEW.DETAILS_SER = GEN_ID(gen_details_ser, 1);
END^
SET TERM ; ^

-- Answers of the tax agency ---------------------------------------------------------------------------

CREATE TABLE REC_HEADER_TABLE (
  REC_MASTER_SER   BIGINT NOT NULL,
  SEND_MASTER_SER  BIGINT,
  SENDERID         CHAR(21),
  SENDERIDTYPE     CHAR(1),
  SENDNO           CHAR(17),
  PROCEDURESID     CHAR(1),
  VERSION_         CHAR(3),
  CHECKDATE        VARCHAR(14),
  RESULT           CHAR(2),
  RECEIVENO        CHAR(20),
  COPY             CHAR(1),
  CONSTRAINT PK_REC_HEADER_TABLE PRIMARY KEY (REC_MASTER_SER)
);

CREATE INDEX REC_HEADER_SEND_MASTER_IDX ON REC_HEADER_TABLE (SEND_MASTER_SER);
CREATE INDEX REC_HEADER_COPY_IDX ON REC_HEADER_TABLE (COPY);

CREATE TABLE REC_DETAILS_TABLE (
  REC_MASTER_SER  BIGINT NOT NULL,
  DETAILNO        INTEGER,
  ERR_CODE        VARCHAR(20)
);

CREATE INDEX REC_DETAILS_IDX ON REC_DETAILS_TABLE (REC_MASTER_SER, DETAILNO);

-- Code tables (rows come from the maker's master database) ---------------------------------------------

CREATE TABLE COUNTRY_TABLE (
  COUNTRY_NAME          VARCHAR(50) NOT NULL,
  COUNTRY_NAME_AP       VARCHAR(50) NOT NULL,
  COUNTRY_CODE_ALPHA_3  CHAR(3) NOT NULL,
  COUNTRY_REG           VARCHAR(20) NOT NULL
);

CREATE TABLE LANGAGE_TABLE (
  LNG_COUNTRY_CODE  VARCHAR(3),
  LNG_CODE          VARCHAR(10)
);

CREATE TABLE ERROR_TABLE (
  ERR_CODE  VARCHAR(20),
  ERR_MESS  VARCHAR(500)
);

CREATE TABLE GOODSTYPE_TABLE (
  GOODSTYPE_CODE  CHAR(1) NOT NULL,
  GOODSTYPE_NAME  VARCHAR(20)
);

CREATE TABLE HTTP_STATUS_TABLE (
  HTTP_STATUS_CODE  CHAR(3) NOT NULL,
  HTTP_STATUS_MESS  VARCHAR(300),
  CONSTRAINT PK_HTTP_STATUS_TABLE PRIMARY KEY (HTTP_STATUS_CODE)
);

CREATE TABLE LQCODE_TABLE (
  LQCODE_CODE  CHAR(3) NOT NULL,
  LQCODE_NAME  VARCHAR(30)
);

CREATE TABLE LQRATE_TABLE (
  SER              INTEGER,
  LQCODE_CODE      CHAR(3),
  LQTAX_BASE_RATE  INTEGER,
  LQTAX_PRG_RATE   INTEGER,
  LQTAX_ALC_THR    INTEGER,
  LQTAX_ALC_MIN    INTEGER,
  LQTAX_ALC_MAX    INTEGER,
  LQTAX_DATA_DATE  DATE
);

CREATE TABLE LQINDIVIDUAL_TABLE (
  LQINDIVIDUAL_CODE  CHAR(1) NOT NULL,
  LQINDIVIDUAL_NAME  VARCHAR(30)
);

CREATE TABLE PORT_TABLE (
  PORT_CODE  CHAR(3) NOT NULL,
  PORT_NAME  VARCHAR(20) NOT NULL,
  PORT_KANA  VARCHAR(20) NOT NULL,
  PORT_PREF  VARCHAR(5) NOT NULL,
  PORT_TYPE  VARCHAR(2)
);

CREATE TABLE SHIP_TABLE (
  SHIP_CODE  VARCHAR(7) NOT NULL,
  SHIP_NAME  VARCHAR(50) NOT NULL
);

CREATE TABLE STATUS_TABLE (
  STATUS_CODE  CHAR(2) NOT NULL,
  STATUS_NAME  VARCHAR(20) NOT NULL,
  STATUS_NOTE  VARCHAR(75)
);

CREATE TABLE UPDATE_TABLE (update_name Char(20) not null primary key,update_date DATE not null);

-- Lists kept by the shop ----------------------------------------------------------------------------------

CREATE TABLE TRANS_TABLE (
  TRANS_NAME  VARCHAR(30) NOT NULL,
  CONSTRAINT PK_TRANS_TABLE PRIMARY KEY (TRANS_NAME)
);

CREATE TABLE note_table (note_name varchar(80) not null primary key);
INSERT INTO NOTE_TABLE (NOTE_NAME) VALUES ('米軍関係者');

-- Goods-button pages --------------------------------------------------------------------------------------

CREATE TABLE page_table (
  page_index    INTEGER,
  page_caption  VARCHAR(100)
);

CREATE TABLE button_table (
  button_page_ser     INTEGER,
  button_caption      VARCHAR(20),
  button_index        INTEGER,
  button_code         VARCHAR(50),
  button_goodsType    CHAR(1),
  button_reducedType  CHAR(1),
  button_color        INTEGER
);

CREATE INDEX BUTTON_PAGE_IDX ON button_table (button_page_ser, button_index);

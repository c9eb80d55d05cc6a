/* The distributed price-list file (TARIFAS.DAT): the lens makers' suppliers, brands, lens
   price rows and supplements, and the contact-lens catalogue, with the file's distribution
   date. It is a database of its own beside the main one; the program only reads it. */

CREATE TABLE AX_CONFIG (
  CFG_ID                  BIGINT NOT NULL PRIMARY KEY,
  CFG_FECHA_DISTRIBUCION  TIMESTAMP
);

CREATE TABLE PR_PROVEEDORES (
  ID                      BIGINT NOT NULL PRIMARY KEY,
  PRV_NOMBRE_COMERCIAL    VARCHAR(50) NOT NULL,
  PRV_RAZON_SOCIAL        VARCHAR(50),
  PRV_TARIFA_EN_POSITIVO  SMALLINT DEFAULT 0
);

/* Brands of other goods. */
CREATE TABLE PR_MARCAS (
  MAR_ID                  BIGINT NOT NULL PRIMARY KEY,
  MAR_PRV_ID              BIGINT,
  MAR_PRG_ID              BIGINT,
  MAR_PRS_ID              BIGINT,
  MAR_MARCA               VARCHAR(100),
  MAR_REF_FABRICANTE      VARCHAR(50),
  MAR_COMENTARIOS         BLOB SUB_TYPE TEXT
);

/* Contact-lens brands. */
CREATE TABLE TA_LENT_MARCAS (
  MAR_ID                  BIGINT NOT NULL PRIMARY KEY,
  MAR_PRV_ID              BIGINT,
  MAR_PRS_ID              BIGINT,
  MAR_MARCA               VARCHAR(100),
  MAR_REF_FABRICANTE      VARCHAR(50)
);

/* Spectacle-lens brands. */
CREATE TABLE TA_CRIS_MARCAS (
  MAR_ID                  BIGINT NOT NULL PRIMARY KEY,
  MAR_PRV_ID              BIGINT,
  MAR_PRS_ID              BIGINT,
  MAR_DESCRIPCION         VARCHAR(100),
  MAR_PRODUCTO            VARCHAR(50),
  MAR_LIBRE_1             VARCHAR(50),
  MAR_LIBRE_2             VARCHAR(50),
  MAR_LIBRE_3             VARCHAR(50),
  MAR_PCM_ID              BIGINT,
  MAR_PGE_ID              BIGINT,
  MAR_PMA_ID              BIGINT,
  MAR_INDICE              NUMERIC(15,4),
  MAR_ABBE                NUMERIC(15,4),
  MAR_DENSIDAD            NUMERIC(15,4),
  MAR_TCS_ID_INCLUIDO     BIGINT
);

/* Lens price rows of a brand. */
CREATE TABLE TA_CRIS_TARIFA (
  ID                      BIGINT NOT NULL PRIMARY KEY,
  TCT_MAR_ID              BIGINT NOT NULL,
  TCT_TRA_ID              BIGINT,
  TCT_CIL_DESDE           NUMERIC(15,2),
  TCT_CIL_HASTA           NUMERIC(15,2),
  TCT_ESF_DESDE           NUMERIC(15,2),
  TCT_ESF_HASTA           NUMERIC(15,2),
  TCT_ADI_DESDE           NUMERIC(15,2),
  TCT_ADI_HASTA           NUMERIC(15,2),
  TCT_DIA_DESDE           VARCHAR(20),
  TCT_DIA_HASTA           VARCHAR(20),
  TCT_PVO                 NUMERIC(15,4),
  TCT_PVP                 NUMERIC(15,4),
  TCT_IVA                 NUMERIC(15,2),
  TCT_GRUPO               INTEGER,
  TCT_GRUPO_COL           INTEGER,
  TCT_GRUPO_FILA          INTEGER
);

/* Lens supplements of a supplier. */
CREATE TABLE TA_CRIS_SUPLEMENTOS (
  ID                      BIGINT NOT NULL PRIMARY KEY,
  TCS_PRV_ID              BIGINT,
  TCS_SUPLEMENTO          VARCHAR(50),
  TCS_DESCRIPCION         VARCHAR(100),
  TCS_SUT_ID              BIGINT,
  TCS_PVO                 NUMERIC(15,4),
  TCS_PVP                 NUMERIC(15,4),
  TCS_PORCENTAJE          NUMERIC(15,2),
  TCS_CIL_DESDE           NUMERIC(15,2),
  TCS_CIL_HASTA           NUMERIC(15,2),
  TCS_LIBRE_1             VARCHAR(50),
  TCS_LIBRE_2             VARCHAR(50),
  TCS_LIBRE_3             VARCHAR(50)
);

/* Supplements offered per brand. */
CREATE TABLE TA_CRIS_SUP_X_MAR (
  SXP_ID                  BIGINT NOT NULL PRIMARY KEY,
  SXP_MAR_ID              BIGINT,
  SXP_TCS_ID              BIGINT,
  SXP_PVO                 NUMERIC(15,4),
  SXP_PVP                 NUMERIC(15,4),
  SXP_PORCENTAJE          NUMERIC(15,2)
);

/* Contact-lens catalogue. Texts may be longer here than the shop's database holds. */
CREATE TABLE TA_LENT_PRODUCTOS (
  TLE_ID                  BIGINT NOT NULL PRIMARY KEY,
  TLE_PRV_ID              BIGINT,
  TLE_PRS_ID              BIGINT,
  TLE_MAR_ID              BIGINT,
  TLE_NOMBRE              VARCHAR(100),
  TLE_REF_FABRICANTE      VARCHAR(50),
  TLE_CODIGO_BARRAS       VARCHAR(50),
  TLE_FAMILIA             VARCHAR(20),
  TLE_UNIDADES            INTEGER,
  TLE_COLOR               VARCHAR(20),
  TLE_EJE                 NUMERIC(15,2),
  TLE_CILINDRO            NUMERIC(15,2),
  TLE_ESFERA              NUMERIC(15,2),
  TLE_ADICION             NUMERIC(15,2),
  TLE_CURVA_BASE          NUMERIC(15,2),
  TLE_ZONA_OPTICA         NUMERIC(15,2),
  TLE_TLR_ID              BIGINT,
  TLE_DIAMETRO            NUMERIC(15,2),
  TLE_ESPESOR             NUMERIC(15,4),
  TLE_HIDRATACION         NUMERIC(15,2),
  TLE_DESHECHABLE         SMALLINT,
  TLE_PVP                 NUMERIC(15,4)
);
COMMIT;

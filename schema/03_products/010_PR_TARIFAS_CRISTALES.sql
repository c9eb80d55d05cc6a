/* Lens price lists imported from the distributed price-list file, the supplier surcharges
   applied when pricing a lens, and the procedures of lens pricing and of the import. */

/* Price rows of a lens brand: a range of cylinder, sphere, addition and diameter with its
   cost and sale price. Keys come from the distributed file. */
CREATE TABLE PR_CRIS_TARIFA (
  TAR_ID             BIGINT NOT NULL PRIMARY KEY,
  TAR_MAR_ID         BIGINT NOT NULL,
  TAR_RAN_ID         BIGINT,
  TAR_CIL_DESDE      NUMERIC(15,2),
  TAR_CIL_HASTA      NUMERIC(15,2),
  TAR_ESF_DESDE      NUMERIC(15,2),
  TAR_ESF_HASTA      NUMERIC(15,2),
  TAR_ADI_DESDE      NUMERIC(15,2),
  TAR_ADI_HASTA      NUMERIC(15,2),
  TAR_DIA_DESDE      VARCHAR(20),
  TAR_DIA_HASTA      VARCHAR(20),
  TAR_PVO            NUMERIC(15,4) DEFAULT 0,
  TAR_PVP            NUMERIC(15,4) DEFAULT 0,
  TAR_IVA            NUMERIC(15,2) DEFAULT 0,
  TAR_GRUPO          INTEGER,
  TAR_GRUPO_COL      INTEGER,
  TAR_GRUPO_FILA     INTEGER
);
CREATE INDEX IX_TAR_MAR ON PR_CRIS_TARIFA (TAR_MAR_ID);

/* Lens supplements (treatments, tints) of a supplier. */
CREATE TABLE PR_CRIS_SUPLEMENTOS (
  SUP_ID             BIGINT NOT NULL PRIMARY KEY,
  SUP_PRV_ID         BIGINT,
  SUP_SUPLEMENTO     VARCHAR(50),
  SUP_DESCRIPCION    VARCHAR(100),
  SUP_SUT_ID         BIGINT,
  SUP_PVO            NUMERIC(15,4) DEFAULT 0,
  SUP_PVP            NUMERIC(15,4) DEFAULT 0,
  SUP_PORCENTAJE     NUMERIC(15,2) DEFAULT 0,
  SUP_CIL_DESDE      NUMERIC(15,2),
  SUP_CIL_HASTA      NUMERIC(15,2),
  SUP_LIBRE_1        VARCHAR(50),
  SUP_LIBRE_2        VARCHAR(50),
  SUP_LIBRE_3        VARCHAR(50)
);
CREATE INDEX IX_SUP_PRV ON PR_CRIS_SUPLEMENTOS (SUP_PRV_ID);

/* Supplements offered for a brand, with the brand's own amounts. */
CREATE TABLE PR_CRIS_SUP_X_MAR (
  SXP_ID             BIGINT NOT NULL PRIMARY KEY,
  SXP_MAR_ID         BIGINT,
  SXP_SUP_ID         BIGINT,
  SXP_PVO            NUMERIC(15,4) DEFAULT 0,
  SXP_PVP            NUMERIC(15,4) DEFAULT 0,
  SXP_PORCENTAJE     NUMERIC(15,2) DEFAULT 0
);
CREATE INDEX IX_SXP_MAR ON PR_CRIS_SUP_X_MAR (SXP_MAR_ID);
CREATE INDEX IX_SXP_SUP ON PR_CRIS_SUP_X_MAR (SXP_SUP_ID);

/* Contact-lens catalogue of the makers. */
CREATE TABLE PR_LENT_PRODUCTOS (
  LEN_ID             BIGINT NOT NULL PRIMARY KEY,
  LEN_PRV_ID         BIGINT,
  LEN_PRS_ID         BIGINT,
  LEN_MAR_ID         BIGINT,
  LEN_NOMBRE         VARCHAR(50),
  LEN_REF_FABRICANTE VARCHAR(50),
  LEN_CODIGO_BARRAS  VARCHAR(50),
  LEN_FAMILIA        VARCHAR(20),
  LEN_UNIDADES       INTEGER,
  LEN_COLOR          VARCHAR(20),
  LEN_EJE            NUMERIC(15,2),
  LEN_CILINDRO       NUMERIC(15,2),
  LEN_ESFERA         NUMERIC(15,2),
  LEN_ADICION        NUMERIC(15,2),
  LEN_CURVA_BASE     NUMERIC(15,2),
  LEN_ZONA_OPTICA    NUMERIC(15,2),
  LEN_INT_ID         BIGINT,
  LEN_DIAMETRO       NUMERIC(15,2),
  LEN_ESPESOR        NUMERIC(15,4),
  LEN_HIDRATACION    NUMERIC(15,2),
  LEN_DESHECHABLE    SMALLINT,
  LEN_PVP            NUMERIC(15,4) DEFAULT 0
);
CREATE INDEX IX_LEN_PRV ON PR_LENT_PRODUCTOS (LEN_PRV_ID);

/* Surcharges of a supplier by product group and category, added to a lens's sale price.
   The percentage keeps its decimals. */
CREATE TABLE PR_PROVEEDORES_REC_DTOS (
  RDT_ID             BIGINT NOT NULL PRIMARY KEY,
  RDT_PRV_ID         BIGINT NOT NULL,
  RDT_PRG_ID         BIGINT,
  RDT_PRS_ID         BIGINT,
  RDT_REC_PORCENTAJE NUMERIC(15,2) DEFAULT 0,
  RDT_REC_FIJO       NUMERIC(15,2) DEFAULT 0,
  CONSTRAINT FK_RDT_PRV FOREIGN KEY (RDT_PRV_ID) REFERENCES PR_PROVEEDORES (ID) ON DELETE CASCADE
);
CREATE INDEX IX_RDT_PRV ON PR_PROVEEDORES_REC_DTOS (RDT_PRV_ID);
CREATE GENERATOR PR_PROVEEDORES_REC_DTOS_GEN;

/* The keys of the file being imported, put here by the program inside the import's
   transaction for PR_Tarifas_IniImportacio. TIPO: 1 supplier, 2 brand, 3 price row,
   4 supplement, 5 supplement per brand, 6 contact-lens product (its key as stored, x 100);
   0 and 8 are the procedure's own (suppliers taken, brands of those suppliers). PRV_ID is
   the row's supplier in the file. */
CREATE GLOBAL TEMPORARY TABLE PR_TARIFAS_CLAVES (
  TIPO               SMALLINT NOT NULL,
  ID                 BIGINT NOT NULL,
  PRV_ID             BIGINT
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_PTC_TIPO_ID ON PR_TARIFAS_CLAVES (TIPO, ID);

/* Distributions whose import failed, written after the rollback so that the next start can
   say it is the same file again; emptied by an import that succeeds. */
CREATE TABLE PR_TARIFAS_FALLIDAS (
  TFA_FECHA_DISTRIBUCION TIMESTAMP NOT NULL PRIMARY KEY,
  TFA_PRIMER_FALLO       TIMESTAMP,
  TFA_ULTIMO_FALLO       TIMESTAMP,
  TFA_INTENTOS           INTEGER DEFAULT 0,
  TFA_MOTIVO             VARCHAR(1000)
);

SET TERM ^ ;

CREATE PROCEDURE PR_PROVEEDORES_REC_DTOS_AutoInc
RETURNS (NOU_VALOR BIGINT)
AS
BEGIN
  NOU_VALOR = GEN_ID(PR_PROVEEDORES_REC_DTOS_GEN, 1);
END^

/* MAR_Tarificar(MAR_ID): the brand's own price of a lens.
   Outputs: PVO = MAR_PVC_FIJO (cost), PVP = MAR_PVP_FIJO (sale price), MARGEN =
   MAR_MARGEN_COMERCIAL and IVA = the brand's group's PRG_IVA, both as whole numbers.
   An unknown brand, or one without fixed prices, gives 0 everywhere; a PVP of 0 means
   "no own price". Reads only. */
CREATE PROCEDURE MAR_Tarificar (MAR_ID BIGINT)
RETURNS (PVO NUMERIC(15,4), PVP NUMERIC(15,4), MARGEN INTEGER, IVA INTEGER)
AS
BEGIN
  PVO = 0;
  PVP = 0;
  MARGEN = 0;
  IVA = 0;
  SELECT COALESCE(M.MAR_PVC_FIJO, 0), COALESCE(M.MAR_PVP_FIJO, 0),
         CAST(COALESCE(M.MAR_MARGEN_COMERCIAL, 0) AS INTEGER), CAST(COALESCE(G.PRG_IVA, 0) AS INTEGER)
    FROM PR_MARCAS M LEFT JOIN PR_GRUPOS G ON G.ID = M.MAR_PRG_ID
   WHERE M.ID = :MAR_ID
    INTO :PVO, :PVP, :MARGEN, :IVA;
END^

/* "PRD_CRIS_Tarifa"(MAR_ID, DIAMETRO, CILINDRO, ESFERA): the price rows of PR_CRIS_TARIFA of
   the brand that fit the powers and the diameter, one row per fitting range or diameter.
   - Cylinder and sphere fit when they lie within the row's from/to values (either order; an
     empty bound does not limit). When the brand's supplier lists cylinders in positive form
     (PRV_TARIFA_EN_POSITIVO = 1), a negative cylinder is transposed first (sphere + cylinder,
     -cylinder).
   - Diameter: an empty DIAMETRO fits every row; a number fits a row whose numeric from/to
     values hold it; any text fits a row whose DIAMETRO_TARIFA equals it.
   Outputs: TAR_ID, DIAMETRO_TARIFA (the row's diameter: "from" when both bounds are equal or
   one is empty, else "from-to"), RAN_ID and RAN_RANGO (range), PVO (cost), PVP (sale price).
   Ordered by diameter, range and row key. Reads only. */
CREATE PROCEDURE "PRD_CRIS_Tarifa" (MAR_ID BIGINT, DIAMETRO VARCHAR(20), CILINDRO NUMERIC(15,2), ESFERA NUMERIC(15,2))
RETURNS (TAR_ID BIGINT, DIAMETRO_TARIFA VARCHAR(41), RAN_ID BIGINT, RAN_RANGO VARCHAR(50),
         PVO NUMERIC(15,4), PVP NUMERIC(15,4))
AS
DECLARE VARIABLE CIL NUMERIC(15,2);
DECLARE VARIABLE ESF NUMERIC(15,2);
DECLARE VARIABLE DIA NUMERIC(15,2);
DECLARE VARIABLE TEXTO VARCHAR(20);
DECLARE VARIABLE POSITIVO SMALLINT;
DECLARE VARIABLE DESDE VARCHAR(20);
DECLARE VARIABLE HASTA VARCHAR(20);
DECLARE VARIABLE CABE SMALLINT;
BEGIN
  CIL = COALESCE(CILINDRO, 0);
  ESF = COALESCE(ESFERA, 0);
  POSITIVO = 0;
  SELECT COALESCE(P.PRV_TARIFA_EN_POSITIVO, 0)
    FROM PR_MARCAS M JOIN PR_PROVEEDORES P ON P.ID = M.MAR_PRV_ID
   WHERE M.ID = :MAR_ID
    INTO :POSITIVO;
  IF (POSITIVO = 1 AND CIL < 0) THEN
  BEGIN
    ESF = ESF + CIL;
    CIL = -CIL;
  END
  TEXTO = TRIM(COALESCE(DIAMETRO, ''));
  DIA = NULL;
  IF (TEXTO SIMILAR TO '[0-9]+([.,][0-9]+)?') THEN
    DIA = CAST(REPLACE(TEXTO, ',', '.') AS NUMERIC(15,2));
  FOR SELECT T.TAR_ID, TRIM(COALESCE(T.TAR_DIA_DESDE, '')), TRIM(COALESCE(T.TAR_DIA_HASTA, '')),
             T.TAR_RAN_ID, R.RAN_RANGO, COALESCE(T.TAR_PVO, 0), COALESCE(T.TAR_PVP, 0)
        FROM PR_CRIS_TARIFA T LEFT JOIN PR_CRIS_TARIFA_RANGO R ON R.RAN_ID = T.TAR_RAN_ID
       WHERE T.TAR_MAR_ID = :MAR_ID
         AND :CIL >= MINVALUE(COALESCE(T.TAR_CIL_DESDE, T.TAR_CIL_HASTA, :CIL), COALESCE(T.TAR_CIL_HASTA, T.TAR_CIL_DESDE, :CIL))
         AND :CIL <= MAXVALUE(COALESCE(T.TAR_CIL_DESDE, T.TAR_CIL_HASTA, :CIL), COALESCE(T.TAR_CIL_HASTA, T.TAR_CIL_DESDE, :CIL))
         AND :ESF >= MINVALUE(COALESCE(T.TAR_ESF_DESDE, T.TAR_ESF_HASTA, :ESF), COALESCE(T.TAR_ESF_HASTA, T.TAR_ESF_DESDE, :ESF))
         AND :ESF <= MAXVALUE(COALESCE(T.TAR_ESF_DESDE, T.TAR_ESF_HASTA, :ESF), COALESCE(T.TAR_ESF_HASTA, T.TAR_ESF_DESDE, :ESF))
       ORDER BY T.TAR_DIA_DESDE, T.TAR_RAN_ID, T.TAR_ID
        INTO :TAR_ID, :DESDE, :HASTA, :RAN_ID, :RAN_RANGO, :PVO, :PVP
  DO
  BEGIN
    IF (DESDE = '' OR HASTA = '' OR DESDE = HASTA) THEN
      DIAMETRO_TARIFA = IIF(DESDE = '', HASTA, DESDE);
    ELSE
      DIAMETRO_TARIFA = DESDE || '-' || HASTA;
    CABE = 0;
    IF (TEXTO = '' OR TEXTO = DIAMETRO_TARIFA) THEN
      CABE = 1;
    ELSE IF (DIA IS NOT NULL
             AND (DESDE = '' OR DESDE SIMILAR TO '[0-9]+([.,][0-9]+)?')
             AND (HASTA = '' OR HASTA SIMILAR TO '[0-9]+([.,][0-9]+)?')
             AND NOT (DESDE = '' AND HASTA = '')) THEN
    BEGIN
      IF ((DESDE = '' OR DIA >= CAST(REPLACE(DESDE, ',', '.') AS NUMERIC(15,2)))
          AND (HASTA = '' OR DIA <= CAST(REPLACE(HASTA, ',', '.') AS NUMERIC(15,2)))) THEN
        CABE = 1;
    END
    IF (CABE = 1) THEN
      SUSPEND;
  END
END^

/* PR_Tarifas_IniImportacio(FECHA_DISTRIBUCION): first step of a price-list import, inside
   the import's transaction, after the program has put the file's keys in PR_TARIFAS_CLAVES.
   Records the file's distribution date in AX_CONFIG and frees the tables for the rows the
   import writes: the rows of every supplier whose lists are taken (PRV_ACTUALIZAR_TARIFA = 1,
   or new to the shop, which PR_Tarifas_ActProveedor creates taken), a brand counting as the
   file's supplier's when the file brings it, and every row whose key the file brings for such
   a supplier, whoever held the key before. Rows of suppliers not taken are kept. */
CREATE PROCEDURE PR_Tarifas_IniImportacio (FECHA_DISTRIBUCION TIMESTAMP)
AS
BEGIN
  UPDATE AX_CONFIG SET CFG_TARIFAS_DISTRIBUCION = :FECHA_DISTRIBUCION;
  DELETE FROM PR_TARIFAS_CLAVES WHERE TIPO IN (0, 8);
  /* 0: suppliers taken */
  INSERT INTO PR_TARIFAS_CLAVES (TIPO, ID) SELECT 0, ID FROM PR_PROVEEDORES WHERE PRV_ACTUALIZAR_TARIFA = 1;
  INSERT INTO PR_TARIFAS_CLAVES (TIPO, ID)
    SELECT DISTINCT 0, K.ID FROM PR_TARIFAS_CLAVES K
     WHERE K.TIPO = 1 AND NOT EXISTS (SELECT 1 FROM PR_PROVEEDORES P WHERE P.ID = K.ID);
  /* 8: brands of a taken supplier, by the file's link when it brings the brand */
  INSERT INTO PR_TARIFAS_CLAVES (TIPO, ID)
    SELECT DISTINCT 8, K.ID FROM PR_TARIFAS_CLAVES K
     WHERE K.TIPO = 2 AND EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES T WHERE T.TIPO = 0 AND T.ID = K.PRV_ID);
  INSERT INTO PR_TARIFAS_CLAVES (TIPO, ID)
    SELECT 8, M.ID FROM PR_MARCAS M
     WHERE NOT EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES K WHERE K.TIPO = 2 AND K.ID = M.ID)
       AND EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES T WHERE T.TIPO = 0 AND T.ID = M.MAR_PRV_ID);

  DELETE FROM PR_CRIS_SUP_X_MAR X
   WHERE EXISTS (SELECT 1 FROM PR_CRIS_SUPLEMENTOS S JOIN PR_TARIFAS_CLAVES T ON T.TIPO = 0 AND T.ID = S.SUP_PRV_ID
                  WHERE S.SUP_ID = X.SXP_SUP_ID)
      OR EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES T WHERE T.TIPO = 8 AND T.ID = X.SXP_MAR_ID)
      OR EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES K JOIN PR_TARIFAS_CLAVES T ON T.TIPO = 0 AND T.ID = K.PRV_ID
                  WHERE K.TIPO = 5 AND K.ID = X.SXP_ID);
  DELETE FROM PR_CRIS_SUPLEMENTOS S
   WHERE EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES T WHERE T.TIPO = 0 AND T.ID = S.SUP_PRV_ID)
      OR EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES K JOIN PR_TARIFAS_CLAVES T ON T.TIPO = 0 AND T.ID = K.PRV_ID
                  WHERE K.TIPO = 4 AND K.ID = S.SUP_ID);
  DELETE FROM PR_CRIS_TARIFA R
   WHERE EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES T WHERE T.TIPO = 8 AND T.ID = R.TAR_MAR_ID)
      OR EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES K JOIN PR_TARIFAS_CLAVES T ON T.TIPO = 0 AND T.ID = K.PRV_ID
                  WHERE K.TIPO = 3 AND K.ID = R.TAR_ID);
  DELETE FROM PR_LENT_PRODUCTOS L
   WHERE EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES T WHERE T.TIPO = 0 AND T.ID = L.LEN_PRV_ID)
      OR EXISTS (SELECT 1 FROM PR_TARIFAS_CLAVES K JOIN PR_TARIFAS_CLAVES T ON T.TIPO = 0 AND T.ID = K.PRV_ID
                  WHERE K.TIPO = 6 AND K.ID = L.LEN_ID);
END^

/* PR_Tarifas_ActProveedor(PRV_ID, PROVEEDOR, RAZON_SOCIAL, TARIFA_EN_POSITIVO): creates or
   updates the supplier of that key with its trade name, company name (the trade name when
   empty) and whether its lists give cylinders in positive form. A supplier created here
   takes its lists from the file (PRV_ACTUALIZAR_TARIFA = 1); an existing one keeps the
   shop's choice. */
CREATE PROCEDURE PR_Tarifas_ActProveedor (PRV_ID BIGINT, PROVEEDOR VARCHAR(50), RAZON_SOCIAL VARCHAR(50),
                                          TARIFA_EN_POSITIVO SMALLINT)
AS
BEGIN
  IF (EXISTS (SELECT 1 FROM PR_PROVEEDORES WHERE ID = :PRV_ID)) THEN
    UPDATE PR_PROVEEDORES
       SET PRV_NOMBRE_COMERCIAL = :PROVEEDOR,
           PRV_RAZON_SOCIAL = COALESCE(NULLIF(:RAZON_SOCIAL, ''), :PROVEEDOR),
           PRV_TARIFA_EN_POSITIVO = COALESCE(:TARIFA_EN_POSITIVO, 0)
     WHERE ID = :PRV_ID;
  ELSE
    INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_TARIFA_EN_POSITIVO,
                                PRV_ACTUALIZAR_TARIFA, PRV_FECHA_ALTA)
    VALUES (:PRV_ID, 0, :PROVEEDOR, COALESCE(NULLIF(:RAZON_SOCIAL, ''), :PROVEEDOR), COALESCE(:TARIFA_EN_POSITIVO, 0),
            1, CURRENT_DATE);
END^

/* PR_Tarifas_ActMarca(MAR_ID, PRV_ID, PRG_ID, PRS_ID, MARCA, REFERENCIA, LIBRE_1..3, PCM_ID,
   PGE_ID, PMA_ID, INDICE, ABBE, DENSIDAD, TCS_ID_INCLUIDO, COMENTARIOS): creates or updates
   the brand of that key with the file's supplier, group, category, name, maker's reference
   and lens attributes. The shop's own prices, discounts and margin of the brand are kept. */
CREATE PROCEDURE PR_Tarifas_ActMarca (MAR_ID BIGINT, PRV_ID BIGINT, PRG_ID BIGINT, PRS_ID BIGINT,
                                      MARCA VARCHAR(100), REFERENCIA VARCHAR(50),
                                      LIBRE_1 VARCHAR(50), LIBRE_2 VARCHAR(50), LIBRE_3 VARCHAR(50),
                                      PCM_ID BIGINT, PGE_ID BIGINT, PMA_ID BIGINT,
                                      INDICE NUMERIC(15,4), ABBE NUMERIC(15,4), DENSIDAD NUMERIC(15,4),
                                      TCS_ID_INCLUIDO BIGINT, COMENTARIOS BLOB SUB_TYPE TEXT)
AS
BEGIN
  UPDATE OR INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_REF_FABRICANTE,
                                   MAR_LIBRE_1, MAR_LIBRE_2, MAR_LIBRE_3, MAR_CRIS_PCM_ID, MAR_CRIS_PGE_ID,
                                   MAR_CRIS_PMA_ID, MAR_CRIS_INDICE, MAR_CRIS_ABBE, MAR_CRIS_DENSIDAD,
                                   MAR_TCS_ID_INCLUIDO, MAR_COMENTARIOS)
  VALUES (:MAR_ID, :PRV_ID, :PRG_ID, :PRS_ID, :MARCA, :REFERENCIA, :LIBRE_1, :LIBRE_2, :LIBRE_3, :PCM_ID,
          :PGE_ID, :PMA_ID, :INDICE, :ABBE, :DENSIDAD, :TCS_ID_INCLUIDO, :COMENTARIOS)
  MATCHING (ID);
END^

SET TERM ; ^
COMMIT;

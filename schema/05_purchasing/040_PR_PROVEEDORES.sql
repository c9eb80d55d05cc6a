/* The supplier card's tables and procedures: discounts by product area, contacts, the full
   address line, the merges of suppliers and brands, and the figures of the card's tabs. */

/* Sale discounts and purchase discount the card hands to the supplier's brands and products. */
ALTER TABLE PR_PROVEEDORES_REC_DTOS ADD RDT_DTO_VTA_1 NUMERIC(15,2) DEFAULT 0;
ALTER TABLE PR_PROVEEDORES_REC_DTOS ADD RDT_DTO_VTA_2 NUMERIC(15,2) DEFAULT 0;
ALTER TABLE PR_PROVEEDORES_REC_DTOS ADD RDT_DTO_VTA_3 NUMERIC(15,2) DEFAULT 0;
ALTER TABLE PR_PROVEEDORES_REC_DTOS ADD RDT_DTO_COMPRA NUMERIC(15,2) DEFAULT 0;

/* People to talk to at a supplier (or a creditor). */
CREATE TABLE AX_CONTACTOS (
  CON_ID             BIGINT NOT NULL PRIMARY KEY,
  CON_PRV_ID         BIGINT,
  CON_NOMBRE         VARCHAR(50),
  CON_APELLIDOS      VARCHAR(100),
  CON_TRATAMIENTO    VARCHAR(50),
  CON_TELEFONO       VARCHAR(20),
  CON_MOVIL          VARCHAR(20),
  CON_CARGO          VARCHAR(50),
  CON_E_MAIL         VARCHAR(100),
  CON_COMENTARIOS    BLOB SUB_TYPE TEXT,
  CONSTRAINT FK_CON_PRV FOREIGN KEY (CON_PRV_ID) REFERENCES PR_PROVEEDORES (ID) ON DELETE CASCADE
);
CREATE INDEX IX_CON_PRV ON AX_CONTACTOS (CON_PRV_ID);
CREATE GENERATOR AX_CONTACTOS_GEN;
COMMIT;

CREATE EXCEPTION PRV_FUSION_INVALIDA 'No se pueden fusionar estos proveedores';
CREATE EXCEPTION PRV_FUSION_OCUPADA 'Otro puesto está modificando o fusionando uno de estos proveedores; vuelva a intentarlo';
CREATE EXCEPTION MAR_FUSION_INVALIDA 'No se pueden fusionar estas marcas';
CREATE EXCEPTION MAR_FUSION_OCUPADA 'Otro puesto está modificando o fusionando una de estas marcas; vuelva a intentarlo';
COMMIT;

SET TERM ^ ;

CREATE PROCEDURE AX_CONTACTOS_AutoInc
RETURNS (NOU_VALOR BIGINT)
AS
BEGIN
  NOU_VALOR = GEN_ID(AX_CONTACTOS_GEN, 1);
END^

CREATE PROCEDURE PR_PROV_REC_DTOS_AutoInc
RETURNS (NOU_VALOR BIGINT)
AS
BEGIN
  NOU_VALOR = GEN_ID(PR_PROVEEDORES_REC_DTOS_GEN, 1);
END^

/* The full address line the lists show, made from its parts whatever a writer sent:
   "street type street number, block, floor door" (the parts present, blanks trimmed). */
CREATE TRIGGER AX_DIRECCIONES_BIU_COMPLETA FOR AX_DIRECCIONES ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE T VARCHAR(300);
DECLARE P VARCHAR(30);
BEGIN
  T = TRIM(COALESCE(TRIM(NEW.DIR_VIA) || ' ', '') || COALESCE(TRIM(NEW.DIR_DIRECCION), ''));
  IF (COALESCE(TRIM(NEW.DIR_NUMERO), '') <> '') THEN T = TRIM(T || ' ' || TRIM(NEW.DIR_NUMERO));
  IF (COALESCE(TRIM(NEW.DIR_BLOQUE), '') <> '') THEN T = T || ', ' || TRIM(NEW.DIR_BLOQUE);
  P = TRIM(COALESCE(TRIM(NEW.DIR_PISO), '') || ' ' || COALESCE(TRIM(NEW.DIR_PUERTA), ''));
  IF (P <> '') THEN T = T || ', ' || P;
  NEW.DIR_DIR_COMPLETA = NULLIF(SUBSTRING(TRIM(T) FROM 1 FOR 250), '');
END^

/* PRV_Fusionar: merges the origin supplier into the destination, in the caller's transaction.
   Every row that names the origin in a column with a single-column foreign key to
   PR_PROVEEDORES now names the destination; the columns are read from the catalogue when the
   procedure runs, so a table added later is merged as long as its supplier column has its key.
   An alternative-supplier row of the origin for a brand or product the destination already
   serves is deleted (it would repeat the destination's). The origin is hidden
   (PRV_OCULTO = 1) and keeps its own data.
   Raises PRV_FUSION_INVALIDA when the keys are equal, null, or not both visible suppliers
   (a creditor is no supplier). Both rows are locked first, the lower key first: two
   workstations merging crossed pairs at once wait for each other and the later one fails whole
   with PRV_FUSION_OCUPADA, so two suppliers are never both hidden by crossed merges. */
CREATE PROCEDURE PRV_Fusionar (PRV_ID_ORIGEN BIGINT, PRV_ID_DESTINO BIGINT)
AS
DECLARE TABLA VARCHAR(63);
DECLARE COLUMNA VARCHAR(63);
DECLARE BLOQUEADO BIGINT;
BEGIN
  IF (PRV_ID_ORIGEN IS NULL OR PRV_ID_DESTINO IS NULL OR PRV_ID_ORIGEN = PRV_ID_DESTINO) THEN
    EXCEPTION PRV_FUSION_INVALIDA;
  BEGIN
    SELECT ID FROM PR_PROVEEDORES WHERE ID = MINVALUE(:PRV_ID_ORIGEN, :PRV_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    SELECT ID FROM PR_PROVEEDORES WHERE ID = MAXVALUE(:PRV_ID_ORIGEN, :PRV_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict DO
      EXCEPTION PRV_FUSION_OCUPADA;
  END
  /* read after the locks: what another merge committed is seen here */
  IF ((SELECT COUNT(*) FROM PR_PROVEEDORES WHERE ID IN (:PRV_ID_ORIGEN, :PRV_ID_DESTINO)
          AND COALESCE(PRV_OCULTO, 0) = 0 AND COALESCE(PRV_ACREEDOR, 0) = 0) <> 2) THEN
    EXCEPTION PRV_FUSION_INVALIDA;

  DELETE FROM PR_MAR_PRV_ALTERNATIVO A
   WHERE A.MPA_PRV_ID = :PRV_ID_ORIGEN
     AND EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO B WHERE B.MPA_PRV_ID = :PRV_ID_DESTINO AND B.MPA_MAR_ID = A.MPA_MAR_ID);
  DELETE FROM PR_PRD_PRV_ALTERNATIVO A
   WHERE A.PPA_PRV_ID = :PRV_ID_ORIGEN
     AND EXISTS (SELECT 1 FROM PR_PRD_PRV_ALTERNATIVO B WHERE B.PPA_PRV_ID = :PRV_ID_DESTINO AND B.PPA_PRD_ID = A.PPA_PRD_ID);

  FOR SELECT TRIM(FK.RDB$RELATION_NAME), TRIM(SEG.RDB$FIELD_NAME)
        FROM RDB$RELATION_CONSTRAINTS FK
        JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME
        JOIN RDB$RELATION_CONSTRAINTS PK ON PK.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ
        JOIN RDB$INDEX_SEGMENTS SEG ON SEG.RDB$INDEX_NAME = FK.RDB$INDEX_NAME
       WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND PK.RDB$RELATION_NAME = 'PR_PROVEEDORES'
         AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S2 WHERE S2.RDB$INDEX_NAME = FK.RDB$INDEX_NAME) = 1
        INTO :TABLA, :COLUMNA
  DO
    EXECUTE STATEMENT ('UPDATE "' || TABLA || '" SET "' || COLUMNA || '" = :D WHERE "' || COLUMNA || '" = :O')
      (D := :PRV_ID_DESTINO, O := :PRV_ID_ORIGEN);

  UPDATE PR_PROVEEDORES SET PRV_OCULTO = 1 WHERE ID = :PRV_ID_ORIGEN;
END^

/* MAR_Fusionar: merges the origin brand into the destination, in the caller's transaction, as
   PRV_Fusionar does for suppliers: every single-column foreign key to PR_MARCAS found in the
   catalogue is moved, an alternative supplier of the origin the destination already has is
   deleted, and the origin is hidden (MAR_OCULTO = 1).
   Raises MAR_FUSION_INVALIDA when the keys are equal, null or not both visible brands; both
   rows are locked in key order, a crossed merge at once fails with MAR_FUSION_OCUPADA. */
CREATE PROCEDURE MAR_Fusionar (MAR_ID_ORIGEN BIGINT, MAR_ID_DESTINO BIGINT)
AS
DECLARE TABLA VARCHAR(63);
DECLARE COLUMNA VARCHAR(63);
DECLARE BLOQUEADO BIGINT;
BEGIN
  IF (MAR_ID_ORIGEN IS NULL OR MAR_ID_DESTINO IS NULL OR MAR_ID_ORIGEN = MAR_ID_DESTINO) THEN
    EXCEPTION MAR_FUSION_INVALIDA;
  BEGIN
    SELECT ID FROM PR_MARCAS WHERE ID = MINVALUE(:MAR_ID_ORIGEN, :MAR_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    SELECT ID FROM PR_MARCAS WHERE ID = MAXVALUE(:MAR_ID_ORIGEN, :MAR_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict DO
      EXCEPTION MAR_FUSION_OCUPADA;
  END
  IF ((SELECT COUNT(*) FROM PR_MARCAS WHERE ID IN (:MAR_ID_ORIGEN, :MAR_ID_DESTINO)
          AND COALESCE(MAR_OCULTO, 0) = 0) <> 2) THEN
    EXCEPTION MAR_FUSION_INVALIDA;

  DELETE FROM PR_MAR_PRV_ALTERNATIVO A
   WHERE A.MPA_MAR_ID = :MAR_ID_ORIGEN
     AND EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO B WHERE B.MPA_MAR_ID = :MAR_ID_DESTINO AND B.MPA_PRV_ID = A.MPA_PRV_ID);

  FOR SELECT TRIM(FK.RDB$RELATION_NAME), TRIM(SEG.RDB$FIELD_NAME)
        FROM RDB$RELATION_CONSTRAINTS FK
        JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME
        JOIN RDB$RELATION_CONSTRAINTS PK ON PK.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ
        JOIN RDB$INDEX_SEGMENTS SEG ON SEG.RDB$INDEX_NAME = FK.RDB$INDEX_NAME
       WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND PK.RDB$RELATION_NAME = 'PR_MARCAS'
         AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S2 WHERE S2.RDB$INDEX_NAME = FK.RDB$INDEX_NAME) = 1
        INTO :TABLA, :COLUMNA
  DO
    EXECUTE STATEMENT ('UPDATE "' || TABLA || '" SET "' || COLUMNA || '" = :D WHERE "' || COLUMNA || '" = :O')
      (D := :MAR_ID_DESTINO, O := :MAR_ID_ORIGEN);

  UPDATE PR_MARCAS SET MAR_OCULTO = 1 WHERE ID = :MAR_ID_ORIGEN;
END^

/* The delivery notes of a supplier for the card's "Albaranes" tab. MES 1-12 and ANYO filter
   by the note's date; -1 (or Null) is every month or every year. IMPORTE is the sum of units x
   cost of the note's lines. FAC_ID and FAC_NUMERO, the invoice holding a line of the note, are
   given their body with the supplier invoices (060_CO_FACTURAS.sql); empty here. */
CREATE PROCEDURE PRV_Albaranes (PRV_ID BIGINT, MES INTEGER, ANYO INTEGER)
RETURNS (ALB_ID BIGINT, ALB_FECHA TIMESTAMP, ALB_NUMERO VARCHAR(50), ALB_TOTAL_UNIDADES NUMERIC(15,0),
         IMPORTE NUMERIC(18,2), FAC_ID BIGINT, FAC_NUMERO VARCHAR(50))
AS
BEGIN
  FAC_ID = NULL;
  FAC_NUMERO = NULL;
  FOR SELECT A.ALB_ID, A.ALB_FECHA, A.ALB_NUMERO, A.ALB_TOTAL_UNIDADES,
             (SELECT COALESCE(SUM(L.ALI_UNIDADES * L.ALI_PVC), 0) FROM CO_ALB_LINEAS L WHERE L.ALI_ALB_ID = A.ALB_ID)
        FROM CO_ALBARANES A
       WHERE A.ALB_PRV_ID = :PRV_ID
         AND (COALESCE(:MES, -1) < 1 OR EXTRACT(MONTH FROM A.ALB_FECHA) = :MES)
         AND (COALESCE(:ANYO, -1) < 1 OR EXTRACT(YEAR FROM A.ALB_FECHA) = :ANYO)
       ORDER BY A.ALB_FECHA, A.ALB_ID
        INTO :ALB_ID, :ALB_FECHA, :ALB_NUMERO, :ALB_TOTAL_UNIDADES, :IMPORTE
  DO SUSPEND;
END^

/* The supplier's sales by month for the card's "Ventas" tab: one row per month 1-12 with the
   units and the amount of the sale lines of the supplier (VPR_PRV_ID), of sales neither
   cancelled nor quotations, dated in ANYO (-1 or Null: every year added up) and, when PRG_ID is
   a group (not -1 nor Null), of that product group.
   IMPORTE = sum of units x price x (100 - line discount) x (100 - sale discount) / 10000,
   rounded once to cents, halves to even. Each line is worked in 10^-8 cents (the price in
   cents times both discount factors, which together take 16 digits), so no step rounds. */
CREATE PROCEDURE PRV_VentasMes (PRV_ID BIGINT, ANYO INTEGER, PRG_ID BIGINT)
RETURNS (MES INTEGER, UNIDADES BIGINT, IMPORTE NUMERIC(18,2))
AS
DECLARE U BIGINT;
DECLARE C BIGINT;
DECLARE F BIGINT;
DECLARE SU BIGINT;
DECLARE SX BIGINT;
BEGIN
  MES = 1;
  WHILE (MES <= 12) DO
  BEGIN
    SU = 0;
    SX = 0;
    FOR SELECT COALESCE(P.VPR_UNIDADES, 0), CAST(COALESCE(P.VPR_PVP, 0) * 100 AS BIGINT),
               CAST((100 - COALESCE(P.VPR_DTO, 0)) * 10000 AS BIGINT) * CAST((100 - COALESCE(V.VTA_DTO, 0)) * 100000000 AS BIGINT)
          FROM VT_PRODUCTOS P JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID
         WHERE P.VPR_PRV_ID = :PRV_ID AND V.VTA_ANULADA = 0 AND V.VTA_PRESUPUESTO = 0
           AND EXTRACT(MONTH FROM V.VTA_FECHA) = :MES
           AND (COALESCE(:ANYO, -1) = -1 OR EXTRACT(YEAR FROM V.VTA_FECHA) = :ANYO)
           AND (COALESCE(:PRG_ID, -1) = -1 OR P.VPR_PRG_ID = :PRG_ID)
          INTO :U, :C, :F
    DO
    BEGIN
      /* F is the discount factor x 10^16: split it so that no product leaves 64 bits */
      SU = SU + U;
      SX = SX + U * C * (F / 100000000) + (U * C * MOD(F, 100000000)) / 100000000;
    END
    UNIDADES = SU;
    IMPORTE = FAC_DivCentimos(SX, 100000000);
    SUSPEND;
    MES = MES + 1;
  END
END^

SET TERM ; ^
COMMIT;

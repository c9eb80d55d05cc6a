/* Stock, the product list, the card's price writers, the list's bulk price changes and
   the merge of two products. */

CREATE EXCEPTION PRD_FUSION_INVALIDA 'No se pueden fusionar estos productos';
CREATE EXCEPTION PRD_FUSION_OCUPADA 'Otro puesto está modificando o fusionando uno de estos productos; vuelva a intentarlo';
COMMIT;

SET TERM ^ ;

/* "PRD_Stock": the one definition of stock.
   In:  PRD_ID  product key
        EMP_ID  shop key; Null = all shops together
        FECHA   Null = every movement recorded; otherwise the end of that day: movements
                dated that day at any hour count, later ones do not
   Out: one row, STOCK = units held (0 without movements; may be negative).
   Movements counted today:
     - sale lines (VT_PRODUCTOS) of documents that are sales (VTA_VENTA = 1) and not hidden,
       taken out of the line's shop on the sale's date; quotations move nothing;
     - transfer lines (PR_TRA_LINEAS): out of the origin once the exit is validated, into
       the destination once the arrival is validated, on the transfer's date. Goods whose
       exit is validated and whose arrival is not are in no shop, so the total is always the
       sum over the shops. A dated movement without a date counts only when no date is asked.
       A withdrawn line (TLI_OCULTO = 1) counts at neither shop: the goods did not move.
   Later subsystems add here: the delivery-note entries (CO_ALI_ENTRADAS, in; negative in
   returns), manual entries and exits (PR_ENTRADAS, PR_SALIDAS), requests between shops
   (PR_SOLICITUDES). */
CREATE OR ALTER PROCEDURE "PRD_Stock" (PRD_ID BIGINT, EMP_ID BIGINT, FECHA TIMESTAMP)
RETURNS (STOCK INTEGER)
AS
DECLARE HASTA TIMESTAMP;
DECLARE VENDIDO BIGINT;
DECLARE SALIDO BIGINT;
DECLARE LLEGADO BIGINT;
BEGIN
  /* The lines are reached by their product only ("+ 0" keeps the optimiser off the
     document index, which for a large document would read all its lines). */
  HASTA = NULL;
  IF (FECHA IS NOT NULL) THEN HASTA = DATEADD(1 DAY TO CAST(CAST(FECHA AS DATE) AS TIMESTAMP));

  SELECT COALESCE(SUM(L.VPR_UNIDADES), 0)
    FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID + 0
   WHERE L.VPR_PRD_ID = :PRD_ID
     AND V.VTA_VENTA = 1 AND COALESCE(V.VTA_OCULTO, 0) = 0
     AND (:EMP_ID IS NULL OR L.ID_EMPRESA = :EMP_ID)
     AND (:HASTA IS NULL OR V.VTA_FECHA < :HASTA)
    INTO :VENDIDO;

  SELECT COALESCE(SUM(L.TLI_UNIDADES), 0)
    FROM PR_TRA_LINEAS L JOIN PR_TRANSFERENCIAS T ON T.TRA_ID = L.TLI_TRA_ID + 0
   WHERE L.TLI_PRD_ID = :PRD_ID AND L.TLI_VALIDAR_STOCK_ORIGEN = 0 AND L.TLI_OCULTO = 0
     AND (:EMP_ID IS NULL OR T.TRA_EMP_ID_ORIGEN = :EMP_ID)
     AND (:HASTA IS NULL OR T.TRA_FECHA < :HASTA)
    INTO :SALIDO;

  SELECT COALESCE(SUM(L.TLI_UNIDADES), 0)
    FROM PR_TRA_LINEAS L JOIN PR_TRANSFERENCIAS T ON T.TRA_ID = L.TLI_TRA_ID + 0
   WHERE L.TLI_PRD_ID = :PRD_ID AND L.TLI_VALIDAR_STOCK_DESTINO = 0 AND L.TLI_OCULTO = 0
     AND (:EMP_ID IS NULL OR T.TRA_EMP_ID_DESTINO = :EMP_ID)
     AND (:HASTA IS NULL OR T.TRA_FECHA < :HASTA)
    INTO :LLEGADO;

  STOCK = LLEGADO - SALIDO - VENDIDO;
  SUSPEND;
END^

/* PR_PRECIOS_Actualizar: writes a product's price in one sale tariff (the card's save).
   In: PVP_ID (Null for a price the card did not have), PRD_ID, TAR_ID, PVP.
   Effect: with a price, the row of that key, or else the row of that product and tariff,
   takes it; when there is none a row is inserted (key: generator × 100 + site). An empty
   price leaves the product without a price in that tariff (its row is deleted), so saving
   a card does not write a row for every tariff left empty. */
CREATE OR ALTER PROCEDURE PR_PRECIOS_Actualizar (PVP_ID BIGINT, PRD_ID BIGINT, TAR_ID BIGINT, PVP NUMERIC(15,2))
AS
DECLARE RUB INTEGER;
BEGIN
  IF (PVP_ID IS NULL) THEN
    SELECT PVP_ID FROM PR_PRECIOS WHERE PVP_PRD_ID = :PRD_ID AND PVP_TAR_ID = :TAR_ID INTO :PVP_ID;
  IF (PVP IS NULL) THEN
  BEGIN
    DELETE FROM PR_PRECIOS WHERE PVP_ID = :PVP_ID;
    EXIT;
  END
  IF (PVP_ID IS NOT NULL) THEN
    UPDATE PR_PRECIOS SET PVP_PVP = :PVP, PVP_PRD_ID = :PRD_ID, PVP_TAR_ID = :TAR_ID WHERE PVP_ID = :PVP_ID;
  IF (PVP_ID IS NULL OR ROW_COUNT = 0) THEN
  BEGIN
    SELECT FIRST 1 CFG_RUB_ID FROM AX_CONFIG INTO :RUB;
    INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP)
    VALUES (GEN_ID(PR_PRECIOS_GEN, 1) * 100 + COALESCE(:RUB, 1), :PRD_ID, :TAR_ID, :PVP);
  END
END^

/* PR_PRD_PRV_ALTERNATIVO_Act: writes a product's cost row for one alternative supplier
   (the card's save).
   In: PPA_ID (Null for a row the card did not have), PRD_ID, PRV_ID, MARGEN_COMERCIAL, PVC, PVP.
   Effect: as PR_PRECIOS_Actualizar, matching on product and supplier; a row with margin,
   cost and price all empty is deleted (or not written). */
CREATE OR ALTER PROCEDURE PR_PRD_PRV_ALTERNATIVO_Act (PPA_ID BIGINT, PRD_ID BIGINT, PRV_ID BIGINT,
  MARGEN_COMERCIAL INTEGER, PVC NUMERIC(15,2), PVP NUMERIC(15,2))
AS
DECLARE RUB INTEGER;
BEGIN
  IF (PPA_ID IS NULL) THEN
    SELECT PPA_ID FROM PR_PRD_PRV_ALTERNATIVO WHERE PPA_PRD_ID = :PRD_ID AND PPA_PRV_ID = :PRV_ID INTO :PPA_ID;
  IF (MARGEN_COMERCIAL IS NULL AND PVC IS NULL AND PVP IS NULL) THEN
  BEGIN
    DELETE FROM PR_PRD_PRV_ALTERNATIVO WHERE PPA_ID = :PPA_ID;
    EXIT;
  END
  IF (PPA_ID IS NOT NULL) THEN
    UPDATE PR_PRD_PRV_ALTERNATIVO
       SET PPA_PRD_ID = :PRD_ID, PPA_PRV_ID = :PRV_ID, PPA_MARGEN_COMERCIAL = :MARGEN_COMERCIAL,
           PPA_PVC = :PVC, PPA_PVP = :PVP
     WHERE PPA_ID = :PPA_ID;
  IF (PPA_ID IS NULL OR ROW_COUNT = 0) THEN
  BEGIN
    SELECT FIRST 1 CFG_RUB_ID FROM AX_CONFIG INTO :RUB;
    INSERT INTO PR_PRD_PRV_ALTERNATIVO (PPA_ID, PPA_PRD_ID, PPA_PRV_ID, PPA_MARGEN_COMERCIAL, PPA_PVC, PPA_PVP)
    VALUES (GEN_ID(PR_PRD_PRV_ALTERNATIVO_GEN, 1) * 100 + COALESCE(:RUB, 1), :PRD_ID, :PRV_ID,
            :MARGEN_COMERCIAL, :PVC, :PVP);
  END
END^

/* "PRD_Gestion": the products the product list shows, one row each, hidden ones left out.
   Every parameter is Null (or an empty text) when it does not filter:
     EMP_ID           shop whose stock STOCK is (Null: all shops)
     PRG_ID, PRS_ID, MAR_ID   group, category, brand
     PRV_ID           the product's supplier
     PRV_ALTERNATIVO  the product's supplier, or an alternative supplier of its brand
     CODIGO, REF_FABRICANTE   the product key, the maker's reference (exactly); both given:
                      either one matching is enough
     MODELO           the model begins with the text, letter case and accents ignored
     CON_STOCK        1: only products with STOCK above 0
     A_FECHA          stock at the end of that day (Null: now)
     COMPRA_DESDE, COMPRA_HASTA   last purchase between the two: no purchases are recorded
                      yet, so a given bound matches no product
     CIL_DESDE..ESF_HASTA   cylinder and sphere within the bounds, inclusive (contact lenses:
                      PRD_LENT_*, other groups PRD_CRIS_*)
     TAR_ID           PRD_PVP is the product's price in that tariff, its own without one
   Only the conditions of the given parameters enter the statement, so group and model run
   on their index; the statement text is made of the constants below and every value is bound. */
CREATE OR ALTER PROCEDURE "PRD_Gestion" (
  EMP_ID           BIGINT,
  PRG_ID           BIGINT,
  PRS_ID           BIGINT,
  PRV_ID           BIGINT,
  PRV_ALTERNATIVO  BIGINT,
  MAR_ID           BIGINT,
  CODIGO           BIGINT,
  REF_FABRICANTE   VARCHAR(50),
  MODELO           VARCHAR(50),
  CON_STOCK        SMALLINT,
  A_FECHA          TIMESTAMP,
  COMPRA_DESDE     TIMESTAMP,
  COMPRA_HASTA     TIMESTAMP,
  CIL_DESDE        NUMERIC(15,8),
  CIL_HASTA        NUMERIC(15,8),
  ESF_DESDE        NUMERIC(15,8),
  ESF_HASTA        NUMERIC(15,8),
  TAR_ID           BIGINT)
RETURNS (
  PRD_ID              BIGINT,
  PRD_NOMBRE          VARCHAR(100),
  PRD_REF_FABRICANTE  VARCHAR(50),
  PRD_OFERTA_PVP      NUMERIC(15,2),
  PRD_PVP             NUMERIC(15,2),
  STOCK               INTEGER)
AS
DECLARE S VARCHAR(8000);
BEGIN
  IF (TRIM(REF_FABRICANTE) = '') THEN REF_FABRICANTE = NULL;
  IF (TRIM(MODELO) = '') THEN MODELO = NULL;

  S = 'SELECT P.ID, P.PRD_NOMBRE, P.PRD_REF_FABRICANTE, P.PRD_OFERTA_PVP, COALESCE(T.PVP_PVP, P.PRD_PVP), S.STOCK '
   || 'FROM PR_PRODUCTOS P '
   || 'LEFT JOIN PR_PRECIOS T ON T.PVP_PRD_ID = P.ID AND T.PVP_TAR_ID = CAST(:TAR_ID AS BIGINT) '
   || 'LEFT JOIN "PRD_Stock"(P.ID, CAST(:EMP_ID AS BIGINT), CAST(:A_FECHA AS TIMESTAMP)) S ON 1 = 1 '
   || 'WHERE P.PRD_OCULTO = 0'
  /* See "CLI_Gestion": every named value passed must appear, so a parameter that does not
     filter stands in a condition that always holds. */
   || ' AND CAST(:COMPRA_DESDE AS TIMESTAMP) IS NULL AND CAST(:COMPRA_HASTA AS TIMESTAMP) IS NULL';
  IF (PRG_ID IS NOT NULL) THEN S = S || ' AND P.PRD_PRG_ID = CAST(:PRG_ID AS BIGINT)';
  ELSE S = S || ' AND CAST(:PRG_ID AS BIGINT) IS NULL';
  IF (MODELO IS NOT NULL) THEN S = S || ' AND P.PRD_MODELO STARTING WITH CAST(:MODELO AS VARCHAR(50))';
  ELSE S = S || ' AND CAST(:MODELO AS VARCHAR(50)) IS NULL';
  IF (PRS_ID IS NOT NULL) THEN S = S || ' AND P.PRD_PRS_ID = CAST(:PRS_ID AS BIGINT)';
  ELSE S = S || ' AND CAST(:PRS_ID AS BIGINT) IS NULL';
  IF (PRV_ID IS NOT NULL) THEN S = S || ' AND P.PRD_PRV_ID = CAST(:PRV_ID AS BIGINT)';
  ELSE S = S || ' AND CAST(:PRV_ID AS BIGINT) IS NULL';
  IF (PRV_ALTERNATIVO IS NOT NULL) THEN
    S = S || ' AND (P.PRD_PRV_ID = CAST(:PRV_ALTERNATIVO AS BIGINT) OR EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO A '
          || 'WHERE A.MPA_MAR_ID = P.PRD_MAR_ID AND A.MPA_PRV_ID = CAST(:PRV_ALTERNATIVO AS BIGINT)))';
  ELSE S = S || ' AND CAST(:PRV_ALTERNATIVO AS BIGINT) IS NULL';
  IF (MAR_ID IS NOT NULL) THEN S = S || ' AND P.PRD_MAR_ID = CAST(:MAR_ID AS BIGINT)';
  ELSE S = S || ' AND CAST(:MAR_ID AS BIGINT) IS NULL';
  IF (CODIGO IS NOT NULL AND REF_FABRICANTE IS NOT NULL) THEN
    S = S || ' AND (P.ID = CAST(:CODIGO AS BIGINT) OR P.PRD_REF_FABRICANTE = CAST(:REF_FABRICANTE AS VARCHAR(50)))';
  ELSE IF (CODIGO IS NOT NULL) THEN
    S = S || ' AND P.ID = CAST(:CODIGO AS BIGINT) AND CAST(:REF_FABRICANTE AS VARCHAR(50)) IS NULL';
  ELSE IF (REF_FABRICANTE IS NOT NULL) THEN
    S = S || ' AND P.PRD_REF_FABRICANTE = CAST(:REF_FABRICANTE AS VARCHAR(50)) AND CAST(:CODIGO AS BIGINT) IS NULL';
  ELSE S = S || ' AND CAST(:CODIGO AS BIGINT) IS NULL AND CAST(:REF_FABRICANTE AS VARCHAR(50)) IS NULL';
  IF (CON_STOCK = 1) THEN S = S || ' AND S.STOCK > 0 AND CAST(:CON_STOCK AS SMALLINT) = 1';
  ELSE S = S || ' AND (CAST(:CON_STOCK AS SMALLINT) IS NULL OR CAST(:CON_STOCK AS SMALLINT) <> 1)';
  IF (CIL_DESDE IS NOT NULL) THEN
    S = S || ' AND IIF(P.PRD_PRG_ID = 3, P.PRD_LENT_CILINDRO, P.PRD_CRIS_CILINDRO) >= CAST(:CIL_DESDE AS NUMERIC(15,8))';
  ELSE S = S || ' AND CAST(:CIL_DESDE AS NUMERIC(15,8)) IS NULL';
  IF (CIL_HASTA IS NOT NULL) THEN
    S = S || ' AND IIF(P.PRD_PRG_ID = 3, P.PRD_LENT_CILINDRO, P.PRD_CRIS_CILINDRO) <= CAST(:CIL_HASTA AS NUMERIC(15,8))';
  ELSE S = S || ' AND CAST(:CIL_HASTA AS NUMERIC(15,8)) IS NULL';
  IF (ESF_DESDE IS NOT NULL) THEN
    S = S || ' AND IIF(P.PRD_PRG_ID = 3, P.PRD_LENT_ESFERA, P.PRD_CRIS_ESFERA) >= CAST(:ESF_DESDE AS NUMERIC(15,8))';
  ELSE S = S || ' AND CAST(:ESF_DESDE AS NUMERIC(15,8)) IS NULL';
  IF (ESF_HASTA IS NOT NULL) THEN
    S = S || ' AND IIF(P.PRD_PRG_ID = 3, P.PRD_LENT_ESFERA, P.PRD_CRIS_ESFERA) <= CAST(:ESF_HASTA AS NUMERIC(15,8))';
  ELSE S = S || ' AND CAST(:ESF_HASTA AS NUMERIC(15,8)) IS NULL';

  FOR EXECUTE STATEMENT (S) (
      EMP_ID := :EMP_ID, PRG_ID := :PRG_ID, PRS_ID := :PRS_ID, PRV_ID := :PRV_ID,
      PRV_ALTERNATIVO := :PRV_ALTERNATIVO, MAR_ID := :MAR_ID, CODIGO := :CODIGO,
      REF_FABRICANTE := :REF_FABRICANTE, MODELO := :MODELO, CON_STOCK := :CON_STOCK, A_FECHA := :A_FECHA,
      COMPRA_DESDE := :COMPRA_DESDE, COMPRA_HASTA := :COMPRA_HASTA, CIL_DESDE := :CIL_DESDE,
      CIL_HASTA := :CIL_HASTA, ESF_DESDE := :ESF_DESDE, ESF_HASTA := :ESF_HASTA, TAR_ID := :TAR_ID)
    INTO :PRD_ID, :PRD_NOMBRE, :PRD_REF_FABRICANTE, :PRD_OFERTA_PVP, :PRD_PVP, :STOCK
  DO
    SUSPEND;
END^

/* PRD_Incrementar_PVP: raises the sale price of exactly the products "PRD_Gestion" lists
   for the same filters (the power ranges included; the tariff only changes the price shown,
   not the rows, and is not taken).
   In:  INCREMENTO  percentage (negative lowers); Null changes nothing. It arrives as a
                    number: a text that is not one is the caller's to refuse.
        REDONDEO    the new prices are rounded to the nearest multiple of this step
                    (0.01 when Null or not above 0)
        then the filters of "PRD_Gestion", same meaning, without TAR_ID.
   Effect: PRD_PVP := PRD_PVP × (100 + INCREMENTO) / 100 rounded to the step, and
   PRD_FECHA_ACT_PRECIOS := today, on each of those products. Cost and margin stay. */
CREATE OR ALTER PROCEDURE PRD_Incrementar_PVP (
  INCREMENTO       NUMERIC(15,4),
  REDONDEO         NUMERIC(15,2),
  EMP_ID           BIGINT,
  PRG_ID           BIGINT,
  PRS_ID           BIGINT,
  PRV_ID           BIGINT,
  PRV_ALTERNATIVO  BIGINT,
  MAR_ID           BIGINT,
  CODIGO           BIGINT,
  REF_FABRICANTE   VARCHAR(50),
  MODELO           VARCHAR(50),
  CON_STOCK        SMALLINT,
  A_FECHA          TIMESTAMP,
  COMPRA_DESDE     TIMESTAMP,
  COMPRA_HASTA     TIMESTAMP,
  CIL_DESDE        NUMERIC(15,8),
  CIL_HASTA        NUMERIC(15,8),
  ESF_DESDE        NUMERIC(15,8),
  ESF_HASTA        NUMERIC(15,8))
AS
DECLARE ID BIGINT;
BEGIN
  IF (INCREMENTO IS NULL) THEN EXIT;
  IF (REDONDEO IS NULL OR REDONDEO <= 0) THEN REDONDEO = 0.01;
  FOR SELECT PRD_ID FROM "PRD_Gestion"(:EMP_ID, :PRG_ID, :PRS_ID, :PRV_ID, :PRV_ALTERNATIVO, :MAR_ID, :CODIGO,
                                       :REF_FABRICANTE, :MODELO, :CON_STOCK, :A_FECHA, :COMPRA_DESDE, :COMPRA_HASTA,
                                       :CIL_DESDE, :CIL_HASTA, :ESF_DESDE, :ESF_HASTA, NULL)
      INTO :ID
  DO
    UPDATE PR_PRODUCTOS
       SET PRD_PVP = ROUND(PRD_PVP * (100 + :INCREMENTO) / 100 / :REDONDEO, 0) * :REDONDEO,
           PRD_FECHA_ACT_PRECIOS = CURRENT_DATE
     WHERE ID = :ID;
END^

/* PRD_EstablecerPromocion: sets the promotion price and its validity on exactly the
   products "PRD_Gestion" lists for the same filters (power ranges included).
   In:  PROMOCION  percentage off the sale price; Null changes nothing. It arrives as a
                   number: a text that is not one is the caller's to refuse.
        REDONDEO   rounding step as in PRD_Incrementar_PVP
        DESDE, HASTA   validity; each may be Null (open on that side)
        then the filters of "PRD_Gestion", same meaning, without TAR_ID.
   Effect: PRD_OFERTA_PVP := PRD_PVP × (100 − PROMOCION) / 100 rounded to the step,
   PRD_OFERTA_DESDE := DESDE, PRD_OFERTA_HASTA := HASTA, on each of those products. */
CREATE OR ALTER PROCEDURE PRD_EstablecerPromocion (
  PROMOCION        NUMERIC(15,4),
  REDONDEO         NUMERIC(15,2),
  DESDE            TIMESTAMP,
  HASTA            TIMESTAMP,
  EMP_ID           BIGINT,
  PRG_ID           BIGINT,
  PRS_ID           BIGINT,
  PRV_ID           BIGINT,
  PRV_ALTERNATIVO  BIGINT,
  MAR_ID           BIGINT,
  CODIGO           BIGINT,
  REF_FABRICANTE   VARCHAR(50),
  MODELO           VARCHAR(50),
  CON_STOCK        SMALLINT,
  A_FECHA          TIMESTAMP,
  COMPRA_DESDE     TIMESTAMP,
  COMPRA_HASTA     TIMESTAMP,
  CIL_DESDE        NUMERIC(15,8),
  CIL_HASTA        NUMERIC(15,8),
  ESF_DESDE        NUMERIC(15,8),
  ESF_HASTA        NUMERIC(15,8))
AS
DECLARE ID BIGINT;
BEGIN
  IF (PROMOCION IS NULL) THEN EXIT;
  IF (REDONDEO IS NULL OR REDONDEO <= 0) THEN REDONDEO = 0.01;
  FOR SELECT PRD_ID FROM "PRD_Gestion"(:EMP_ID, :PRG_ID, :PRS_ID, :PRV_ID, :PRV_ALTERNATIVO, :MAR_ID, :CODIGO,
                                       :REF_FABRICANTE, :MODELO, :CON_STOCK, :A_FECHA, :COMPRA_DESDE, :COMPRA_HASTA,
                                       :CIL_DESDE, :CIL_HASTA, :ESF_DESDE, :ESF_HASTA, NULL)
      INTO :ID
  DO
    UPDATE PR_PRODUCTOS
       SET PRD_OFERTA_PVP = ROUND(PRD_PVP * (100 - :PROMOCION) / 100 / :REDONDEO, 0) * :REDONDEO,
           PRD_OFERTA_DESDE = :DESDE,
           PRD_OFERTA_HASTA = :HASTA
     WHERE ID = :ID;
END^

/* PRD_Fusionar: merges the origin product into the destination, in the caller's transaction.
   In:  PRD_ID_ORIGEN, PRD_ID_DESTINO.
   Effect: every row that names the origin in a product column now names the destination;
   the origin is hidden (PRD_OCULTO = 1) and keeps its own data. The product columns are
   read from the catalogue, so tables added later are covered: the columns of a foreign key
   to PR_PRODUCTOS, and every column of a table whose name ends in _PRD_ID. The origin's
   price in a tariff, or cost for a supplier, that the destination already has is dropped:
   the destination keeps its own.
   Raises PRD_FUSION_INVALIDA when the keys are equal, null, or not both visible products.
   Both product rows are locked first, the lower key first: of two merges of crossed or
   chained pairs at once the later fails whole with PRD_FUSION_OCUPADA. */
CREATE OR ALTER PROCEDURE PRD_Fusionar (PRD_ID_ORIGEN BIGINT, PRD_ID_DESTINO BIGINT)
AS
DECLARE TABLA VARCHAR(63);
DECLARE COLUMNA VARCHAR(63);
DECLARE BLOQUEADO BIGINT;
BEGIN
  IF (PRD_ID_ORIGEN IS NULL OR PRD_ID_DESTINO IS NULL OR PRD_ID_ORIGEN = PRD_ID_DESTINO) THEN
    EXCEPTION PRD_FUSION_INVALIDA;
  BEGIN
    SELECT ID FROM PR_PRODUCTOS WHERE ID = MINVALUE(:PRD_ID_ORIGEN, :PRD_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    SELECT ID FROM PR_PRODUCTOS WHERE ID = MAXVALUE(:PRD_ID_ORIGEN, :PRD_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict DO
      EXCEPTION PRD_FUSION_OCUPADA;
  END
  /* read after the locks: what another merge committed is seen here */
  IF ((SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID IN (:PRD_ID_ORIGEN, :PRD_ID_DESTINO) AND PRD_OCULTO = 0) <> 2) THEN
    EXCEPTION PRD_FUSION_INVALIDA;

  DELETE FROM PR_PRECIOS O
   WHERE O.PVP_PRD_ID = :PRD_ID_ORIGEN
     AND EXISTS (SELECT 1 FROM PR_PRECIOS D WHERE D.PVP_PRD_ID = :PRD_ID_DESTINO AND D.PVP_TAR_ID = O.PVP_TAR_ID);
  DELETE FROM PR_PRD_PRV_ALTERNATIVO O
   WHERE O.PPA_PRD_ID = :PRD_ID_ORIGEN
     AND EXISTS (SELECT 1 FROM PR_PRD_PRV_ALTERNATIVO D WHERE D.PPA_PRD_ID = :PRD_ID_DESTINO
                                                        AND D.PPA_PRV_ID = O.PPA_PRV_ID);

  FOR SELECT DISTINCT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME)
        FROM RDB$RELATION_FIELDS RF
        JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
        JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
       WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0
         AND R.RDB$VIEW_BLR IS NULL
         AND F.RDB$COMPUTED_BLR IS NULL
         AND (TRIM(RF.RDB$FIELD_NAME) LIKE '%\_PRD\_ID' ESCAPE '\'
              OR EXISTS (SELECT 1
                           FROM RDB$RELATION_CONSTRAINTS C
                           JOIN RDB$REF_CONSTRAINTS RC ON RC.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME
                           JOIN RDB$RELATION_CONSTRAINTS U ON U.RDB$CONSTRAINT_NAME = RC.RDB$CONST_NAME_UQ
                           JOIN RDB$INDEX_SEGMENTS SG ON SG.RDB$INDEX_NAME = C.RDB$INDEX_NAME
                          WHERE C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'
                            AND C.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
                            AND U.RDB$RELATION_NAME = 'PR_PRODUCTOS'
                            AND SG.RDB$FIELD_NAME = RF.RDB$FIELD_NAME))
        INTO :TABLA, :COLUMNA
  DO
    EXECUTE STATEMENT ('UPDATE "' || REPLACE(TABLA, '"', '""') || '" SET "' || REPLACE(COLUMNA, '"', '""')
                       || '" = :D WHERE "' || REPLACE(COLUMNA, '"', '""') || '" = :O')
      (D := :PRD_ID_DESTINO, O := :PRD_ID_ORIGEN);

  UPDATE PR_PRODUCTOS SET PRD_OCULTO = 1 WHERE ID = :PRD_ID_ORIGEN;
END^

SET TERM ; ^

COMMIT;

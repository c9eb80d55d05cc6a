/* Product labels and the product listings.
   The label record (15 columns, in this order) is the same for every label procedure
   ("PRD_Etiqueta", "PRD_Etiquetas", "ALB_Etiquetas", and the inventory and transfer
   labels): products/Etiquetas_Registro.h holds its one definition and a test compares
   every label procedure with it. */

SET TERM ^ ;

/* "PRD_Fecha_Entrada": the date of the latest purchase delivery note with a line of the
   product (Null when none). The delivery notes come later in the schema, which gives this
   procedure its real body; here no note exists yet. */
CREATE OR ALTER PROCEDURE "PRD_Fecha_Entrada" (PRD_ID BIGINT)
RETURNS (FECHA TIMESTAMP)
AS
BEGIN
  FECHA = NULL;
  SUSPEND;
END^

/* "PRD_Etiqueta": the labels of one product.
   In:  PRD_ID  product
        EMP_ID  shop whose sale tariff gives the price and whose stock counts; Null = the
                product's own price and the stock of all shops together
        SOLO_UNA  1 = exactly one label
        A_FECHA   stock date (Null = every movement), as "PRD_Stock" takes it
   Out: the label record, one row per unit of positive stock at that shop and date (none
        when the stock is 0 or less), or exactly one row with SOLO_UNA = 1. A hidden
        product gives none. PVP is the shop's tariff price when the product has one, else
        PRD_PVP. */
CREATE OR ALTER PROCEDURE "PRD_Etiqueta" (PRD_ID BIGINT, EMP_ID BIGINT, SOLO_UNA SMALLINT, A_FECHA TIMESTAMP)
RETURNS (PROVEEDOR VARCHAR(100), MARCA VARCHAR(100), MODELO VARCHAR(50), PUENTE INTEGER, FRENTE INTEGER,
         COLOR VARCHAR(50), CODIGO BIGINT, PRODUCTO VARCHAR(100), REF_FABRICANTE VARCHAR(50), PVP NUMERIC(15,2),
         COSTE NUMERIC(15,2), OFERTA_PVP NUMERIC(15,2), OFERTA_DESDE TIMESTAMP, OFERTA_HASTA TIMESTAMP,
         FECHA_ENTRADA TIMESTAMP)
AS
DECLARE N INTEGER;
DECLARE I INTEGER;
DECLARE PVP_TARIFA NUMERIC(15,2);
BEGIN
  FOR SELECT V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, P.PRD_MODELO, P.PRD_MONT_PUENTE, P.PRD_MONT_FRENTE,
             P.PRD_MONT_COLOR, P.ID, P.PRD_NOMBRE, P.PRD_REF_FABRICANTE, P.PRD_PVP, P.PRD_PVC, P.PRD_OFERTA_PVP,
             P.PRD_OFERTA_DESDE, P.PRD_OFERTA_HASTA
        FROM PR_PRODUCTOS P
        LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID
        LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID
       WHERE P.ID = :PRD_ID AND P.PRD_OCULTO = 0
        INTO :PROVEEDOR, :MARCA, :MODELO, :PUENTE, :FRENTE, :COLOR, :CODIGO, :PRODUCTO, :REF_FABRICANTE, :PVP,
             :COSTE, :OFERTA_PVP, :OFERTA_DESDE, :OFERTA_HASTA
  DO
  BEGIN
    PVP_TARIFA = NULL;
    IF (EMP_ID IS NOT NULL) THEN
      SELECT R.PVP_PVP FROM AX_EMPRESAS E JOIN PR_PRECIOS R ON R.PVP_TAR_ID = E.EMP_TAR_ID
       WHERE E.ID = :EMP_ID AND R.PVP_PRD_ID = :PRD_ID
        INTO :PVP_TARIFA;
    IF (PVP_TARIFA IS NOT NULL) THEN PVP = PVP_TARIFA;
    SELECT FECHA FROM "PRD_Fecha_Entrada"(:PRD_ID) INTO :FECHA_ENTRADA;
    IF (SOLO_UNA = 1) THEN
      N = 1;
    ELSE
      SELECT STOCK FROM "PRD_Stock"(:PRD_ID, :EMP_ID, :A_FECHA) INTO :N;
    I = 0;
    WHILE (I < COALESCE(N, 0)) DO
    BEGIN
      SUSPEND;
      I = I + 1;
    END
  END
END^

/* "PRD_Etiquetas": the labels of the products of a group (not hidden) that match the
   filters, each product as "PRD_Etiqueta" gives it, ordered by supplier, brand and name.
   In: EMP_ID, SOLO_UNA, A_FECHA as "PRD_Etiqueta"; PRG_ID group; PRS_ID category, PRV_ID
   supplier, MAR_ID brand (Null = any). */
CREATE OR ALTER PROCEDURE "PRD_Etiquetas" (EMP_ID BIGINT, PRG_ID BIGINT, PRS_ID BIGINT, PRV_ID BIGINT, MAR_ID BIGINT,
                                           SOLO_UNA SMALLINT, A_FECHA TIMESTAMP)
RETURNS (PROVEEDOR VARCHAR(100), MARCA VARCHAR(100), MODELO VARCHAR(50), PUENTE INTEGER, FRENTE INTEGER,
         COLOR VARCHAR(50), CODIGO BIGINT, PRODUCTO VARCHAR(100), REF_FABRICANTE VARCHAR(50), PVP NUMERIC(15,2),
         COSTE NUMERIC(15,2), OFERTA_PVP NUMERIC(15,2), OFERTA_DESDE TIMESTAMP, OFERTA_HASTA TIMESTAMP,
         FECHA_ENTRADA TIMESTAMP)
AS
DECLARE ID BIGINT;
BEGIN
  FOR SELECT P.ID
        FROM PR_PRODUCTOS P
        LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID
        LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID
       WHERE P.PRD_PRG_ID = :PRG_ID AND P.PRD_OCULTO = 0
         AND (:PRS_ID IS NULL OR P.PRD_PRS_ID = :PRS_ID)
         AND (:PRV_ID IS NULL OR P.PRD_PRV_ID = :PRV_ID)
         AND (:MAR_ID IS NULL OR P.PRD_MAR_ID = :MAR_ID)
       ORDER BY V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, P.PRD_NOMBRE, P.ID
        INTO :ID
  DO
    FOR SELECT PROVEEDOR, MARCA, MODELO, PUENTE, FRENTE, COLOR, CODIGO, PRODUCTO, REF_FABRICANTE, PVP, COSTE,
               OFERTA_PVP, OFERTA_DESDE, OFERTA_HASTA, FECHA_ENTRADA
          FROM "PRD_Etiqueta"(:ID, :EMP_ID, :SOLO_UNA, :A_FECHA)
          INTO :PROVEEDOR, :MARCA, :MODELO, :PUENTE, :FRENTE, :COLOR, :CODIGO, :PRODUCTO, :REF_FABRICANTE, :PVP,
               :COSTE, :OFERTA_PVP, :OFERTA_DESDE, :OFERTA_HASTA, :FECHA_ENTRADA
    DO
      SUSPEND;
END^

/* "PRD_Listado": the rows of the product listings (prices, stock, low stock).
   In:  EMP_ID shop (Null = all shops' stock and the products' own prices); PRG_ID group;
        PRS_ID, PRV_ID, MAR_ID filters (Null = any); A_FECHA stock date;
        EN_STOCK 1 = only products whose stock at the shop is above 0;
        BAJO_STOCK 1 = only products with a minimum stock whose stock at the shop is below it.
   Out: per product not hidden of the group: names, PRD_PVC, PRD_PVP (the shop's tariff
        price when there is one, else PRD_PVP), PRD_STOCK_MINIMO, STOCK_TOTAL ("PRD_Stock" of
        all shops at the date), STOCK_EMPRESA ("PRD_Stock" of the shop at the date) and STOCK
        (STOCK_EMPRESA when above 0, else 0); ordered by supplier, brand and name. */
CREATE OR ALTER PROCEDURE "PRD_Listado" (EMP_ID BIGINT, PRG_ID BIGINT, PRS_ID BIGINT, PRV_ID BIGINT, MAR_ID BIGINT,
                                         A_FECHA TIMESTAMP, EN_STOCK SMALLINT, BAJO_STOCK SMALLINT)
RETURNS (PRV_NOMBRE_COMERCIAL VARCHAR(100), MAR_MARCA VARCHAR(100), ID BIGINT, PRD_MODELO VARCHAR(50),
         PRD_NOMBRE VARCHAR(100), PRD_REF_FABRICANTE VARCHAR(50), PRD_PVC NUMERIC(15,2), PRD_PVP NUMERIC(15,2),
         PRD_STOCK_MINIMO INTEGER, STOCK_TOTAL INTEGER, STOCK_EMPRESA INTEGER, STOCK INTEGER)
AS
DECLARE PVP_TARIFA NUMERIC(15,2);
BEGIN
  FOR SELECT V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, P.ID, P.PRD_MODELO, P.PRD_NOMBRE, P.PRD_REF_FABRICANTE,
             P.PRD_PVC, P.PRD_PVP, P.PRD_STOCK_MINIMO
        FROM PR_PRODUCTOS P
        LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID
        LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID
       WHERE P.PRD_PRG_ID = :PRG_ID AND P.PRD_OCULTO = 0
         AND (:PRS_ID IS NULL OR P.PRD_PRS_ID = :PRS_ID)
         AND (:PRV_ID IS NULL OR P.PRD_PRV_ID = :PRV_ID)
         AND (:MAR_ID IS NULL OR P.PRD_MAR_ID = :MAR_ID)
       ORDER BY V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, P.PRD_NOMBRE, P.ID
        INTO :PRV_NOMBRE_COMERCIAL, :MAR_MARCA, :ID, :PRD_MODELO, :PRD_NOMBRE, :PRD_REF_FABRICANTE, :PRD_PVC,
             :PRD_PVP, :PRD_STOCK_MINIMO
  DO
  BEGIN
    SELECT STOCK FROM "PRD_Stock"(:ID, :EMP_ID, :A_FECHA) INTO :STOCK_EMPRESA;
    IF (NOT (EN_STOCK = 1 AND STOCK_EMPRESA <= 0)
        AND NOT (BAJO_STOCK = 1 AND NOT (COALESCE(PRD_STOCK_MINIMO, 0) > 0 AND STOCK_EMPRESA < PRD_STOCK_MINIMO))) THEN
    BEGIN
      IF (EMP_ID IS NULL) THEN
        STOCK_TOTAL = STOCK_EMPRESA;
      ELSE
        SELECT STOCK FROM "PRD_Stock"(:ID, NULL, :A_FECHA) INTO :STOCK_TOTAL;
      STOCK = STOCK_EMPRESA;
      IF (STOCK < 0) THEN STOCK = 0;
      PVP_TARIFA = NULL;
      IF (EMP_ID IS NOT NULL) THEN
        SELECT R.PVP_PVP FROM AX_EMPRESAS E JOIN PR_PRECIOS R ON R.PVP_TAR_ID = E.EMP_TAR_ID
         WHERE E.ID = :EMP_ID AND R.PVP_PRD_ID = :ID
          INTO :PVP_TARIFA;
      IF (PVP_TARIFA IS NOT NULL) THEN PRD_PVP = PVP_TARIFA;
      SUSPEND;
    END
  END
END^

SET TERM ; ^
COMMIT;

/* Merging two delivery notes, and the products of a supplier and group below their minimum
   stock in a shop. */

CREATE EXCEPTION ALB_FUSION_INVALIDA 'No se pueden fusionar: los dos Albaranes deben ser distintos y existir';
CREATE EXCEPTION ALB_FUSION_OCUPADA 'Otro puesto está modificando o fusionando uno de estos Albaranes; vuelva a intentarlo';
CREATE EXCEPTION ALB_FUSION_DISTINTOS 'Solo se pueden fusionar Albaranes del mismo Proveedor y del mismo Tipo de Productos';
CREATE EXCEPTION ALB_FUSION_DEVOLUCION 'No se puede fusionar un Albarán de Devolución con un Albarán de Entrada';
CREATE EXCEPTION ALB_FUSION_CERRADO 'No se puede fusionar un Albarán cerrado';
COMMIT;

SET TERM ^ ;

/* ALB_Fusionar: the goods of the origin note go into the destination note, in the caller's
   transaction, and the origin note is deleted. The lines and entries themselves move (their
   keys kept), so the supplier-invoice lines and order lines that name them still do, and the
   stock counts what it counted (at the destination's date).
   Both notes are locked first, the lower key first: two workstations merging crossed pairs at
   once wait for each other and the later one fails whole with ALB_FUSION_OCUPADA, so one note
   ends up holding every line. Refused, after the locks: equal or missing notes
   (ALB_FUSION_INVALIDA), notes of different suppliers or groups (ALB_FUSION_DISTINTOS), a
   return with an ordinary note (ALB_FUSION_DEVOLUCION: a return holds negative units) and a
   closed note (ALB_FUSION_CERRADO). */
CREATE PROCEDURE ALB_Fusionar (ALB_ID_ORIGEN BIGINT, ALB_ID_DESTINO BIGINT)
AS
DECLARE BLOQUEADO BIGINT;
DECLARE PRV_O BIGINT;
DECLARE PRV_D BIGINT;
DECLARE PRG_O BIGINT;
DECLARE PRG_D BIGINT;
DECLARE UDS_O NUMERIC(15,0);
DECLARE UDS_D NUMERIC(15,0);
DECLARE CERRADO_O SMALLINT;
DECLARE CERRADO_D SMALLINT;
BEGIN
  IF (ALB_ID_ORIGEN IS NULL OR ALB_ID_DESTINO IS NULL OR ALB_ID_ORIGEN = ALB_ID_DESTINO) THEN
    EXCEPTION ALB_FUSION_INVALIDA;
  BEGIN
    SELECT ALB_ID FROM CO_ALBARANES WHERE ALB_ID = MINVALUE(:ALB_ID_ORIGEN, :ALB_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    SELECT ALB_ID FROM CO_ALBARANES WHERE ALB_ID = MAXVALUE(:ALB_ID_ORIGEN, :ALB_ID_DESTINO) WITH LOCK INTO :BLOQUEADO;
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict DO
      EXCEPTION ALB_FUSION_OCUPADA;
  END
  /* read after the locks: what another merge committed is seen here */
  SELECT ALB_PRV_ID, ALB_PRG_ID, ALB_TOTAL_UNIDADES, ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = :ALB_ID_ORIGEN
    INTO :PRV_O, :PRG_O, :UDS_O, :CERRADO_O;
  IF (ROW_COUNT = 0) THEN EXCEPTION ALB_FUSION_INVALIDA;
  SELECT ALB_PRV_ID, ALB_PRG_ID, ALB_TOTAL_UNIDADES, ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = :ALB_ID_DESTINO
    INTO :PRV_D, :PRG_D, :UDS_D, :CERRADO_D;
  IF (ROW_COUNT = 0) THEN EXCEPTION ALB_FUSION_INVALIDA;
  IF (PRV_O IS DISTINCT FROM PRV_D OR PRG_O IS DISTINCT FROM PRG_D) THEN EXCEPTION ALB_FUSION_DISTINTOS;
  IF ((COALESCE(UDS_O, 0) < 0) <> (COALESCE(UDS_D, 0) < 0)) THEN EXCEPTION ALB_FUSION_DEVOLUCION;
  IF (COALESCE(CERRADO_O, 0) <> 0 OR COALESCE(CERRADO_D, 0) <> 0) THEN EXCEPTION ALB_FUSION_CERRADO;

  UPDATE CO_ALB_LINEAS SET ALI_ALB_ID = :ALB_ID_DESTINO WHERE ALI_ALB_ID = :ALB_ID_ORIGEN;
  UPDATE CO_ALI_ENTRADAS SET ALE_ALB_ID = :ALB_ID_DESTINO WHERE ALE_ALB_ID = :ALB_ID_ORIGEN;
  DELETE FROM CO_ALBARANES WHERE ALB_ID = :ALB_ID_ORIGEN;
END^

/* "ALB_StockMinimo": the products of supplier PRV_ID and group PRG_ID (of category PRS_ID and
   brand MAR_ID when given) that are not hidden, have a minimum stock above 0 and whose stock at
   shop EMP_ID (Null: every shop, as "PRD_Stock") is below that minimum plus MARGEN, with the units
   that bring it there, by product key. One statement over the movements PRD_MOVIMIENTOS, which
   "PRD_Stock" sums too. */
CREATE PROCEDURE "ALB_StockMinimo" (EMP_ID BIGINT, PRV_ID BIGINT, PRG_ID BIGINT, PRS_ID BIGINT, MAR_ID BIGINT,
  MARGEN INTEGER)
RETURNS (PRD_ID BIGINT, UNIDADES INTEGER)
AS
DECLARE MINIMO INTEGER;
DECLARE STOCK INTEGER;
BEGIN
  MARGEN = COALESCE(MARGEN, 0);
  /* The shop is compared without an OR, so that each movement is reached through its product
     and shop index. */
  IF (EMP_ID IS NULL) THEN
    FOR SELECT P.ID, P.PRD_STOCK_MINIMO,
               (SELECT COALESCE(SUM(M.STOCK), 0) FROM PRD_MOVIMIENTOS M WHERE M.PRD_ID = P.ID)
          FROM PR_PRODUCTOS P
         WHERE P.PRD_PRV_ID = :PRV_ID AND P.PRD_PRG_ID = :PRG_ID AND P.PRD_OCULTO = 0 AND P.PRD_STOCK_MINIMO > 0
           AND (:PRS_ID IS NULL OR P.PRD_PRS_ID = :PRS_ID) AND (:MAR_ID IS NULL OR P.PRD_MAR_ID = :MAR_ID)
         ORDER BY P.ID
          INTO :PRD_ID, :MINIMO, :STOCK
    DO
    BEGIN
      UNIDADES = MINIMO + MARGEN - STOCK;
      IF (UNIDADES > 0) THEN SUSPEND;
    END
  ELSE
    FOR SELECT P.ID, P.PRD_STOCK_MINIMO,
               (SELECT COALESCE(SUM(M.STOCK), 0) FROM PRD_MOVIMIENTOS M WHERE M.PRD_ID = P.ID AND M.EMP_ID = :EMP_ID)
          FROM PR_PRODUCTOS P
         WHERE P.PRD_PRV_ID = :PRV_ID AND P.PRD_PRG_ID = :PRG_ID AND P.PRD_OCULTO = 0 AND P.PRD_STOCK_MINIMO > 0
           AND (:PRS_ID IS NULL OR P.PRD_PRS_ID = :PRS_ID) AND (:MAR_ID IS NULL OR P.PRD_MAR_ID = :MAR_ID)
         ORDER BY P.ID
          INTO :PRD_ID, :MINIMO, :STOCK
    DO
    BEGIN
      UNIDADES = MINIMO + MARGEN - STOCK;
      IF (UNIDADES > 0) THEN SUSPEND;
    END
END^

SET TERM ; ^
COMMIT;

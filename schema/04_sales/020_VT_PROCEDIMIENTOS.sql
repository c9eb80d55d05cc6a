/* What the database keeps of a sale by itself: the share of the invoice payments that falls
   on it, and its pending amount. */

CREATE EXCEPTION VTA_COBRO_SUPERA_PENDIENTE
  'El importe supera lo que queda pendiente de la Venta: revise el importe (el cambio se devuelve, no se cobra)';

SET TERM ^ ;

/* "VTA_PagosEnFactura": the payments of the invoices that hold lines of a sale, and the
   part of each that falls on that sale.
   In:  VTA_ID  the sale.
   Out: one row per payment (VPA_ID) of every invoice (FAC_ID) with at least one line of
        the sale, in invoice then payment order. IMPORTE_SOBRE_VENTA: the whole payment
        when every line of the invoice is of this sale; otherwise the payment times the
        sale's lines' total over the invoice's lines' total, rounded to cents with halves
        to even (0 when the invoice's lines add up to 0). The shares of one payment over
        its sales may differ from the payment by the cents of rounding. */
CREATE OR ALTER PROCEDURE "VTA_PagosEnFactura" (VTA_ID BIGINT)
RETURNS (VPA_ID BIGINT, FAC_ID BIGINT, IMPORTE_SOBRE_VENTA NUMERIC(15,2))
AS
DECLARE PARTE NUMERIC(15,2);
DECLARE PROPIAS INTEGER;
DECLARE TOTAL NUMERIC(15,2);
DECLARE LINEAS INTEGER;
DECLARE IMPORTE NUMERIC(15,2);
DECLARE N BIGINT;
DECLARE D BIGINT;
DECLARE Q BIGINT;
DECLARE R BIGINT;
DECLARE S INTEGER;
BEGIN
  /* Driven by the sale's lines: the outer join keeps that order whatever the statistics (on
     those of a new file the server would walk every invoice line in invoice order). This runs
     at every write of a sale. */
  FOR SELECT L.FLI_FAC_ID, COALESCE(SUM(L.FLI_IMPORTE_TOTAL), 0), COUNT(*)
        FROM VT_PRODUCTOS P LEFT JOIN VT_FAC_LINEA L ON L.FLI_VPR_ID = P.ID_LINEA
       WHERE P.VPR_VTA_ID = :VTA_ID AND L.FLI_ID IS NOT NULL
       GROUP BY L.FLI_FAC_ID
       ORDER BY L.FLI_FAC_ID
        INTO :FAC_ID, :PARTE, :PROPIAS
  DO
  BEGIN
    SELECT COALESCE(SUM(FLI_IMPORTE_TOTAL), 0), COUNT(*) FROM VT_FAC_LINEA WHERE FLI_FAC_ID = :FAC_ID
      INTO :TOTAL, :LINEAS;
    FOR SELECT ID, COALESCE(VPA_IMPORTE, 0) FROM VT_PAGOS WHERE VPA_FAC_ID = :FAC_ID ORDER BY VPA_FECHA, ID
          INTO :VPA_ID, :IMPORTE
    DO
    BEGIN
      IF (PROPIAS = LINEAS) THEN
        IMPORTE_SOBRE_VENTA = IMPORTE;
      ELSE IF (TOTAL = 0) THEN
        IMPORTE_SOBRE_VENTA = 0;
      ELSE
      BEGIN
        /* In cents, so that the rounding is exact. */
        N = CAST(IMPORTE * 100 AS BIGINT) * CAST(PARTE * 100 AS BIGINT);
        D = CAST(TOTAL * 100 AS BIGINT);
        S = SIGN(N) * SIGN(D);
        N = ABS(N);
        D = ABS(D);
        Q = N / D;
        R = N - Q * D;
        IF (2 * R > D OR (2 * R = D AND MOD(Q, 2) = 1)) THEN Q = Q + 1;
        IMPORTE_SOBRE_VENTA = S * Q / 100.00;
      END
      SUSPEND;
    END
  END
END^

/* VTA_IMPORTE_PENDIENTE = total - (amount on account + the sale's payments + its share of
   the payments of the invoices holding its lines, as "VTA_PagosEnFactura" gives it), each
   missing value as 0. Kept here rather than by the windows so that every writer of a sale, a
   payment or an invoice line leaves it right; a value written by a client is recomputed.
   An amount on account raised past what is pending is refused (VTA_COBRO_SUPERA_PENDIENTE):
   this row is the one being written, so a payment taken meanwhile on another workstation
   either committed before (and is counted) or conflicts with this write. */
CREATE TRIGGER VT_VENTAS_PENDIENTE FOR VT_VENTAS ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE DELTA NUMERIC(15,2);
DECLARE TOTAL NUMERIC(15,2);
BEGIN
  NEW.VTA_IMPORTE_PENDIENTE = COALESCE(NEW.VTA_IMPORTE_TOTAL, 0) - COALESCE(NEW.VTA_A_CTA_IMPORTE, 0)
    - (SELECT COALESCE(SUM(P.VPA_IMPORTE), 0) FROM VT_PAGOS P WHERE P.VPA_VTA_ID = NEW.ID)
    - (SELECT COALESCE(SUM(F.IMPORTE_SOBRE_VENTA), 0) FROM "VTA_PagosEnFactura"(NEW.ID) F);
  DELTA = COALESCE(NEW.VTA_A_CTA_IMPORTE, 0);
  IF (UPDATING) THEN
    DELTA = DELTA - COALESCE(OLD.VTA_A_CTA_IMPORTE, 0);
  TOTAL = COALESCE(NEW.VTA_IMPORTE_TOTAL, 0);
  IF ((TOTAL >= 0 AND DELTA > 0 AND NEW.VTA_IMPORTE_PENDIENTE < 0)
      OR (TOTAL < 0 AND DELTA < 0 AND NEW.VTA_IMPORTE_PENDIENTE > 0)) THEN
    EXCEPTION VTA_COBRO_SUPERA_PENDIENTE;
END^

/* The sales with lines in an invoice recompute their pending amount (their own trigger does
   the sums): after a change of its payments or of its lines. */
CREATE PROCEDURE VTA_PendientesFactura (FAC_ID BIGINT)
AS
DECLARE VTA_ID BIGINT;
BEGIN
  /* Driven by the invoice's lines (the outer join keeps that order), never by every sale line. */
  FOR SELECT DISTINCT P.VPR_VTA_ID FROM VT_FAC_LINEA L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID
       WHERE L.FLI_FAC_ID = :FAC_ID AND P.VPR_VTA_ID IS NOT NULL
        INTO :VTA_ID
  DO
    UPDATE VT_VENTAS SET VTA_IMPORTE_PENDIENTE = NULL WHERE ID = :VTA_ID;
END^

/* A payment that comes, goes, changes its amount, its sale or its invoice makes the sales it
   touches recompute their pending amount.
   A payment that raises what is paid of a sale past its total is refused
   (VTA_COBRO_SUPERA_PENDIENTE). The update of the sale's row comes first and locks it: two
   workstations paying one sale at once meet there (the second waits, then conflicts), so the
   pending read after it counts every payment that can still commit. A return (total below 0)
   is the same with the signs turned. */
CREATE TRIGGER VT_PAGOS_PENDIENTE FOR VT_PAGOS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE DELTA NUMERIC(15,2);
DECLARE TOTAL NUMERIC(15,2);
DECLARE PENDIENTE NUMERIC(15,2);
BEGIN
  IF (NOT DELETING AND NEW.VPA_VTA_ID IS NOT NULL) THEN
  BEGIN
    UPDATE VT_VENTAS SET VTA_IMPORTE_PENDIENTE = NULL WHERE ID = NEW.VPA_VTA_ID;
    DELTA = COALESCE(NEW.VPA_IMPORTE, 0);
    IF (UPDATING) THEN
      IF (OLD.VPA_VTA_ID IS NOT DISTINCT FROM NEW.VPA_VTA_ID) THEN
        DELTA = DELTA - COALESCE(OLD.VPA_IMPORTE, 0);
    SELECT COALESCE(VTA_IMPORTE_TOTAL, 0), VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = NEW.VPA_VTA_ID
      INTO :TOTAL, :PENDIENTE;
    IF ((TOTAL >= 0 AND DELTA > 0 AND PENDIENTE < 0) OR (TOTAL < 0 AND DELTA < 0 AND PENDIENTE > 0)) THEN
      EXCEPTION VTA_COBRO_SUPERA_PENDIENTE;
  END
  IF (NOT INSERTING AND OLD.VPA_VTA_ID IS NOT NULL) THEN
    IF (DELETING OR OLD.VPA_VTA_ID IS DISTINCT FROM NEW.VPA_VTA_ID) THEN
      UPDATE VT_VENTAS SET VTA_IMPORTE_PENDIENTE = NULL WHERE ID = OLD.VPA_VTA_ID;
  IF (NOT DELETING AND NEW.VPA_FAC_ID IS NOT NULL) THEN
    EXECUTE PROCEDURE VTA_PendientesFactura(NEW.VPA_FAC_ID);
  IF (NOT INSERTING AND OLD.VPA_FAC_ID IS NOT NULL) THEN
    IF (DELETING OR OLD.VPA_FAC_ID IS DISTINCT FROM NEW.VPA_FAC_ID) THEN
      EXECUTE PROCEDURE VTA_PendientesFactura(OLD.VPA_FAC_ID);
END^

/* A line that enters, leaves or changes in an invoice with payments changes the share of
   every sale in it, and of the sale the line leaves. Invoices without payments share
   nothing, so invoicing a sale costs nothing here. */
CREATE TRIGGER VT_FAC_LINEA_PENDIENTE FOR VT_FAC_LINEA ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 1
AS
BEGIN
  IF (NOT DELETING) THEN
    IF (EXISTS (SELECT 1 FROM VT_PAGOS WHERE VPA_FAC_ID = NEW.FLI_FAC_ID)) THEN
      EXECUTE PROCEDURE VTA_PendientesFactura(NEW.FLI_FAC_ID);
  IF (NOT INSERTING) THEN
    IF (EXISTS (SELECT 1 FROM VT_PAGOS WHERE VPA_FAC_ID = OLD.FLI_FAC_ID)) THEN
    BEGIN
      IF (DELETING OR OLD.FLI_FAC_ID IS DISTINCT FROM NEW.FLI_FAC_ID) THEN
        EXECUTE PROCEDURE VTA_PendientesFactura(OLD.FLI_FAC_ID);
      IF (OLD.FLI_VPR_ID IS NOT NULL) THEN
        UPDATE VT_VENTAS SET VTA_IMPORTE_PENDIENTE = NULL
         WHERE ID = (SELECT VPR_VTA_ID FROM VT_PRODUCTOS WHERE ID_LINEA = OLD.FLI_VPR_ID);
    END
END^

SET TERM ; ^

COMMIT;

/* An invoice's payments never take more than it has pending. A payment of an invoice that
   raises what is paid past its total is refused (FAC_COBRO_SUPERA_PENDIENTE), as a sale's are
   (VT_PAGOS_PENDIENTE): the trigger before this one (VT_PAGOS_PENDIENTE_FAC) has updated the
   invoice's row, which locks it, so two workstations paying one invoice at once meet there (the
   second waits, then conflicts) and the pending read here counts every payment that can still
   commit. A credit note (total below 0) is the same with the signs turned; lowering a payment
   or moving it away is always taken, and so is any payment of an invoice whose total is left at
   0 (no figure to hold it to: a replacement invoice, or one whose total was never worked out). */

CREATE EXCEPTION FAC_COBRO_SUPERA_PENDIENTE
  'El importe supera lo que queda pendiente de la Factura: revise el importe (el cambio se devuelve, no se cobra)';

SET TERM ^ ;

CREATE TRIGGER VT_PAGOS_SUPERA_FACTURA FOR VT_PAGOS ACTIVE AFTER INSERT OR UPDATE POSITION 2
AS
DECLARE DELTA NUMERIC(15,2);
DECLARE TOTAL NUMERIC(15,2);
DECLARE PENDIENTE NUMERIC(15,2);
BEGIN
  IF (NEW.VPA_FAC_ID IS NULL) THEN EXIT;
  DELTA = COALESCE(NEW.VPA_IMPORTE, 0);
  IF (UPDATING) THEN
    IF (OLD.VPA_FAC_ID IS NOT DISTINCT FROM NEW.VPA_FAC_ID) THEN
      DELTA = DELTA - COALESCE(OLD.VPA_IMPORTE, 0);
  SELECT FAC_IMPORTE_TOTAL, FAC_IMPORTE_PENDIENTE FROM VT_FACTURA WHERE FAC_ID = NEW.VPA_FAC_ID
    INTO :TOTAL, :PENDIENTE;
  IF (COALESCE(TOTAL, 0) = 0) THEN EXIT;
  IF ((TOTAL >= 0 AND DELTA > 0 AND PENDIENTE < 0) OR (TOTAL < 0 AND DELTA < 0 AND PENDIENTE > 0)) THEN
    EXCEPTION FAC_COBRO_SUPERA_PENDIENTE;
END^

SET TERM ; ^

COMMIT;

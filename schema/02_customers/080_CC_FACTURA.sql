/* Corporate proforma invoices: a delivery-note line is invoiced by one invoice line at most,
   and CCF_Borrar deletes an invoice with its lines, breakdown and due dates (their keys
   cascade). The refusal for payments in a closed day is added with the accounts' closings
   (06_results/045_CC_FAC_PAGOS.sql). */

ALTER TABLE CC_FAC_LINEAS ADD CONSTRAINT UQ_CFL_CAL UNIQUE (CFL_CAL_ID);
CREATE EXCEPTION CC_FAC_NO_EXISTE 'La Factura Proforma no existe';
COMMIT;

SET TERM ^ ;

CREATE PROCEDURE CCF_Borrar (CCF_ID BIGINT)
AS
DECLARE VARIABLE F BIGINT;
BEGIN
  F = NULL;
  SELECT CCF_ID FROM CC_FACTURA WHERE CCF_ID = :CCF_ID WITH LOCK INTO :F;
  IF (F IS NULL) THEN EXCEPTION CC_FAC_NO_EXISTE;
  DELETE FROM CC_FACTURA WHERE CCF_ID = :CCF_ID;
END^

SET TERM ; ^
COMMIT;

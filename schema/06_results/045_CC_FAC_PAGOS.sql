/* A corporate proforma invoice holding a payment dated in a closed day of the account that
   received it cannot be deleted: CCF_Borrar says so with its own error. */

CREATE EXCEPTION CC_FAC_PERIODO_CERRADO 'No se ha podido eliminar esta Factura de Compra, alguno de sus Pagos pertenece a un período cerrado';
COMMIT;

SET TERM ^ ;

/* The invoice row is locked first, so a card saving it meanwhile waits or fails. */
CREATE OR ALTER PROCEDURE CCF_Borrar (CCF_ID BIGINT)
AS
DECLARE VARIABLE F BIGINT;
BEGIN
  F = NULL;
  SELECT CCF_ID FROM CC_FACTURA WHERE CCF_ID = :CCF_ID WITH LOCK INTO :F;
  IF (F IS NULL) THEN EXCEPTION CC_FAC_NO_EXISTE;
  IF (EXISTS (SELECT 1 FROM CC_FAC_VENCIMIENTOS V
              JOIN CX_CIERRES C ON C.CIE_CUE_ID = V.CFV_CUE_ID AND C.CIE_FECHA >= CAST(V.CFV_FECHA_PAGO AS DATE)
              WHERE V.CFV_CCF_ID = :CCF_ID AND V.CFV_FECHA_PAGO IS NOT NULL)) THEN
    EXCEPTION CC_FAC_PERIODO_CERRADO;
  DELETE FROM CC_FACTURA WHERE CCF_ID = :CCF_ID;
END^

SET TERM ; ^
COMMIT;

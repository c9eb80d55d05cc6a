/* The sales still to invoice, for the batch invoicing window, and the cancellation of a sale
   from the sale list. */

CREATE EXCEPTION VTA_ANULAR_OCULTA
  'La Venta está eliminada: no se puede anular.';

SET TERM ^ ;

/* The sales of a shop with lines still to invoice (VTA_LineasAFacturar gives some).
   In:  DESDE, HASTA the sale dates (null: no bound); FPA_ID a payment form, of the amount on
        account or of a payment of the sale (null or -1: any); EMP_ID the shop (null: all);
        NOMBRE part of the customer's name (null or empty: any); VENTAS_DIRECTAS = 1 the sales
        without customer, VENTAS_CLIENTES = 1 those with one (both 0: none);
        DESCARTAR_PENDIENTES = 1 leaves out the sales with something left to collect;
        DESCARTAR_IMPORTES_CERO = 1 those whose total is 0; MAXIMO (null or 0: no limit)
        with POR_ABAJO / POR_ARRIBA, see below.
   Out: ID, FECHA, CONCEPTO, VTP_ID and TIPO (the sale type), CLIENTE, FORMA_PAGO (of the
        amount on account, else of the first payment), IMPORTE the sale's total,
        PENDIENTE_COBRO what it has left to collect, PENDIENTE_FACTURAR the total of its lines
        still to invoice. In date order, then by key.
   MAXIMO: the sales are taken in that order while the running sum of their IMPORTE stays
   within MAXIMO ("Por abajo", also when neither flag is set); "Por arriba" also takes the sale
   that passes it, and stops there. The first sale that does not fit ends the list. */
CREATE OR ALTER PROCEDURE VTA_PendienteFacturar (DESDE TIMESTAMP, HASTA TIMESTAMP, FPA_ID BIGINT, EMP_ID BIGINT,
                                                  NOMBRE VARCHAR(151), VENTAS_DIRECTAS SMALLINT,
                                                  VENTAS_CLIENTES SMALLINT, DESCARTAR_PENDIENTES SMALLINT,
                                                  DESCARTAR_IMPORTES_CERO SMALLINT, MAXIMO NUMERIC(15,2),
                                                  POR_ABAJO SMALLINT, POR_ARRIBA SMALLINT)
RETURNS (ID BIGINT, FECHA DATE, CONCEPTO VARCHAR(50), VTP_ID BIGINT, TIPO VARCHAR(50), CLIENTE VARCHAR(151),
         FORMA_PAGO VARCHAR(50), IMPORTE NUMERIC(15,2), PENDIENTE_COBRO NUMERIC(15,2),
         PENDIENTE_FACTURAR NUMERIC(15,2))
AS
DECLARE SUMA NUMERIC(18,2) = 0;
DECLARE LIMITE SMALLINT;
DECLARE A_CTA_FPA BIGINT;
DECLARE A_CTA NUMERIC(15,2);
DECLARE LINEAS INTEGER;
BEGIN
  LIMITE = CASE WHEN COALESCE(MAXIMO, 0) <> 0 THEN 1 ELSE 0 END;
  IF (FPA_ID = -1) THEN FPA_ID = NULL;
  IF (TRIM(NOMBRE) = '') THEN NOMBRE = NULL;
  FOR SELECT V.ID, V.VTA_FECHA, V.VTA_CONCEPTO, V.VTA_VTP_ID, T.VTP_TIPO, C.CLI_NOMBRE_COMPLETO,
             COALESCE(V.VTA_IMPORTE_TOTAL, 0), COALESCE(V.VTA_IMPORTE_PENDIENTE, 0), V.VTA_A_CTA_FPA_ID,
             COALESCE(V.VTA_A_CTA_IMPORTE, 0)
        FROM VT_VENTAS V
        LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID
        LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID
       WHERE V.VTA_VENTA = 1 AND V.VTA_ANULADA = 0 AND V.VTA_OCULTO = 0
         AND (:EMP_ID IS NULL OR V.ID_EMPRESA = :EMP_ID)
         AND (:DESDE IS NULL OR V.VTA_FECHA >= CAST(:DESDE AS DATE))
         AND (:HASTA IS NULL OR V.VTA_FECHA <= CAST(:HASTA AS DATE))
         AND ((COALESCE(:VENTAS_DIRECTAS, 0) = 1 AND COALESCE(V.VTA_CLI_ID, 0) = 0)
              OR (COALESCE(:VENTAS_CLIENTES, 0) = 1 AND COALESCE(V.VTA_CLI_ID, 0) <> 0))
         AND (:NOMBRE IS NULL OR C.CLI_NOMBRE_COMPLETO CONTAINING :NOMBRE)
         AND (COALESCE(:DESCARTAR_PENDIENTES, 0) = 0 OR COALESCE(V.VTA_IMPORTE_PENDIENTE, 0) = 0)
         AND (COALESCE(:DESCARTAR_IMPORTES_CERO, 0) = 0 OR COALESCE(V.VTA_IMPORTE_TOTAL, 0) <> 0)
         AND (:FPA_ID IS NULL
              OR (V.VTA_A_CTA_FPA_ID = :FPA_ID AND COALESCE(V.VTA_A_CTA_IMPORTE, 0) <> 0)
              OR EXISTS (SELECT 1 FROM VT_PAGOS P WHERE P.VPA_VTA_ID = V.ID AND P.VPA_FPA_ID = :FPA_ID))
         AND EXISTS (SELECT 1 FROM VT_PRODUCTOS L
                      WHERE L.VPR_VTA_ID = V.ID AND COALESCE(L.VPR_VENTA, 1) <> 0
                        AND NOT EXISTS (SELECT 1 FROM VT_FAC_LINEA F WHERE F.FLI_VPR_ID = L.ID_LINEA))
       ORDER BY V.VTA_FECHA, V.ID
        INTO :ID, :FECHA, :CONCEPTO, :VTP_ID, :TIPO, :CLIENTE, :IMPORTE, :PENDIENTE_COBRO, :A_CTA_FPA, :A_CTA
  DO
  BEGIN
    SELECT COALESCE(SUM(IMPORTE_TOTAL), 0), COUNT(*) FROM VTA_LineasAFacturar(:ID) INTO :PENDIENTE_FACTURAR, :LINEAS;
    IF (LINEAS > 0) THEN
    BEGIN
      IF (LIMITE = 1) THEN
      BEGIN
        IF (COALESCE(POR_ARRIBA, 0) = 1) THEN
        BEGIN
          IF (SUMA >= MAXIMO) THEN LEAVE;
        END
        ELSE IF (SUMA + IMPORTE > MAXIMO) THEN LEAVE;
        SUMA = SUMA + IMPORTE;
      END
      FORMA_PAGO = NULL;
      SELECT F.FPA_FORMA_PAGO FROM VT_VENTAS V JOIN AX_FORMAS_PAGO F ON F.ID = V.VTA_A_CTA_FPA_ID
       WHERE V.ID = :ID AND COALESCE(V.VTA_A_CTA_IMPORTE, 0) <> 0 INTO :FORMA_PAGO;
      IF (FORMA_PAGO IS NULL) THEN
        SELECT FIRST 1 F.FPA_FORMA_PAGO FROM VT_PAGOS P JOIN AX_FORMAS_PAGO F ON F.ID = P.VPA_FPA_ID
         WHERE P.VPA_VTA_ID = :ID ORDER BY P.VPA_FECHA, P.VPA_HORA, P.ID INTO :FORMA_PAGO;
      SUSPEND;
    END
  END
END^

/* The whole cancellation of a sale (VTA_ID) by shop EMP_ID and employee EPL_ID, as the
   cancellation dialog confirmed with every line returned, no voucher and nothing taken in
   exchange: everything paid refunded in cash, in the caller's transaction.
   Under a lock of the sale's row it refuses a row that is not a sale (VTA_NO_EXISTE,
   VTA_ANULAR_NO_VENTA), a hidden one (VTA_ANULAR_OCULTA) and one already cancelled
   (VTA_YA_ANULADA); the cancellation's own procedures refuse the rest. Then VTA_Anular_Abono
   with the amount to credit A = what was paid (total - pending), between 0 and the sale's
   total, and no voucher; VTA_Anular_Abono_Producto for each line not returned yet; and, when
   the sale was invoiced and its total is not 0, the credit sale's invoice ("VTA_Facturar" with
   the series and date it chooses).
   Out: VTA_ID_ABONO, the credit sale. */
CREATE OR ALTER PROCEDURE VTA_Anular (VTA_ID BIGINT, EMP_ID BIGINT, EPL_ID BIGINT)
RETURNS (VTA_ID_ABONO BIGINT)
AS
DECLARE VENTA SMALLINT;
DECLARE OCULTO SMALLINT;
DECLARE ANULADA SMALLINT;
DECLARE TOTAL NUMERIC(15,2);
DECLARE PENDIENTE NUMERIC(15,2);
DECLARE FACTURADA VARCHAR(100);
DECLARE A NUMERIC(15,2);
DECLARE VALE BIGINT;
DECLARE LINEA BIGINT;
DECLARE FAC_ID BIGINT;
BEGIN
  SELECT VTA_VENTA, VTA_OCULTO, VTA_ANULADA, COALESCE(VTA_IMPORTE_TOTAL, 0), COALESCE(VTA_IMPORTE_PENDIENTE, 0),
         VTA_FAC_FECHA
    FROM VT_VENTAS WHERE ID = :VTA_ID
    WITH LOCK
    INTO :VENTA, :OCULTO, :ANULADA, :TOTAL, :PENDIENTE, :FACTURADA;
  IF (ROW_COUNT = 0) THEN EXCEPTION VTA_NO_EXISTE;
  IF (VENTA <> 1) THEN EXCEPTION VTA_ANULAR_NO_VENTA;
  IF (OCULTO <> 0) THEN EXCEPTION VTA_ANULAR_OCULTA;
  IF (ANULADA <> 0) THEN EXCEPTION VTA_YA_ANULADA;
  A = MAXVALUE(MINVALUE(TOTAL - PENDIENTE, TOTAL), 0);
  EXECUTE PROCEDURE VTA_Anular_Abono(:VTA_ID, :EMP_ID, :EPL_ID, :A, 0) RETURNING_VALUES :VTA_ID_ABONO, :VALE;
  FOR SELECT ID_LINEA FROM VT_PRODUCTOS WHERE VPR_VTA_ID = :VTA_ID AND COALESCE(VPR_DEVUELTO, 0) = 0
       ORDER BY ID_LINEA INTO :LINEA
  DO
    EXECUTE PROCEDURE VTA_Anular_Abono_Producto(:VTA_ID_ABONO, :LINEA);
  IF (COALESCE(TRIM(FACTURADA), '') <> '' AND TOTAL <> 0) THEN
    SELECT FAC_ID FROM "VTA_Facturar"(:VTA_ID_ABONO, NULL, NULL) INTO :FAC_ID;
  SUSPEND;
END^

SET TERM ; ^

COMMIT;

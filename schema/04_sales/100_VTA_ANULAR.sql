/* Cancellation of a sale: a sale brought back, in whole or in part, is cancelled by a credit
   sale (type 7) holding the lines given back with their units turned negative. What the
   customer had paid for the lines given back (A, "the amount to credit") goes back to him in
   up to three ways: a credit voucher (V), products taken in exchange (a new sale paid from
   the credit, PAGO) and cash (the rest, A - V - PAGO).

   The four procedures are run in this order inside ONE transaction (the caller's):
     1. VTA_Anular_Abono            the credit sale, the mark on the cancelled sale, the voucher
                                    and the cash refund;
     2. VTA_Anular_Abono_Producto   once per line given back;
     3. VTA_Anular_ACambio          the exchange sale, when products are taken in exchange;
     4. VTA_Anular_ACambio_Producto once per product taken in exchange.
   After 1 and 2 the state is whole (a cancellation without exchange); after 3 and 4 the cash
   refund has shrunk by what the exchange sale took from the credit. A credit sale of an
   invoiced sale is invoiced by the caller afterwards, in the same transaction ("VTA_Facturar").

   How the money is written: every part of A is a payment (VT_PAGOS) of the credit sale with a
   negative amount, marked by VPA_ANULACION:
     1  the cash refund: in the shop's till (its first active till by alias), payment form cash,
        so it is movement kind 8 of CX_MOVIMIENTOS_BASE and the till ledger and cash count see it;
     2  the credit voucher;
     3  what the exchange sale took;
   and the exchange sale has the matching payment +PAGO (mark 4). Marks 2, 3 and 4 name no
   account: they settle one document against another and move no money, so no ledger shows them.
   The credit sale's pending amount is therefore -(the returned lines' value - A): together with
   what the cancelled sale still had pending it comes to 0.

   Links: VTA_ABONO_VTA_ID on the cancelled sale names its credit sale (one at most);
   VTA_ANULA_VTA_ID on the credit sale and on the exchange sale names the cancelled sale;
   VTA_ANULA_IMPORTE holds A on the credit sale and the PAGO asked on the exchange sale. */

ALTER TABLE VT_VENTAS ADD VTA_ABONO_VTA_ID BIGINT;
ALTER TABLE VT_VENTAS ADD VTA_ANULA_VTA_ID BIGINT;
ALTER TABLE VT_VENTAS ADD VTA_ANULA_IMPORTE NUMERIC(15,2);
ALTER TABLE VT_PAGOS ADD VPA_ANULACION SMALLINT;
COMMIT;

ALTER TABLE VT_VENTAS ADD CONSTRAINT FK_VTA_ABONO FOREIGN KEY (VTA_ABONO_VTA_ID) REFERENCES VT_VENTAS (ID);
ALTER TABLE VT_VENTAS ADD CONSTRAINT FK_VTA_ANULA FOREIGN KEY (VTA_ANULA_VTA_ID) REFERENCES VT_VENTAS (ID);
ALTER TABLE VT_VENTAS ADD CONSTRAINT UQ_VTA_ABONO UNIQUE (VTA_ABONO_VTA_ID);
ALTER TABLE VT_PAGOS ADD CONSTRAINT CK_VPA_ANULACION CHECK (VPA_ANULACION IS NULL OR VPA_ANULACION BETWEEN 1 AND 4);
CREATE INDEX IX_VTA_ANULA ON VT_VENTAS (VTA_ANULA_VTA_ID);

CREATE EXCEPTION VTA_YA_ANULADA
  'Esta Venta ya está Anulada: no se puede anular otra vez.';
CREATE EXCEPTION VTA_ANULAR_NO_VENTA
  'Sólo se puede anular una Venta: un Presupuesto o un Abono no se anulan.';
CREATE EXCEPTION VTA_ANULAR_IMPORTES
  'Los importes de la anulación no son válidos: el importe a abonar no puede superar lo pagado, ni el Vale lo que se abona.';
CREATE EXCEPTION VTA_ANULAR_LINEA
  'La línea a devolver no es de la Venta anulada o ya está devuelta.';
CREATE EXCEPTION VTA_ANULAR_SIN_CAJA
  'La Óptica no tiene ninguna Caja activa donde devolver el efectivo.';
CREATE EXCEPTION VTA_ANULAR_SIN_ABONO
  'La Venta no está anulada por un Abono.';
CREATE EXCEPTION VTA_ANULAR_ACAMBIO_REPETIDO
  'La anulación de esta Venta ya tiene su Venta a cambio.';
CREATE EXCEPTION VTA_ANULAR_PRODUCTO
  'El producto a cambio no existe o sus unidades no son más de 0.';
COMMIT;

SET TERM ^ ;

/* The totals of a document written by these procedures, from its lines as an invoice would
   take them (VTA_LineasAFacturar mirrors the sale's own arithmetic): total, base, VAT and the
   amount of the sale discount. */
CREATE PROCEDURE VTA_Anular_Totales (VTA_ID BIGINT)
AS
DECLARE TOTAL NUMERIC(15,2);
DECLARE BASE NUMERIC(15,2);
DECLARE BRUTO NUMERIC(15,2);
BEGIN
  SELECT COALESCE(SUM(IMPORTE_TOTAL), 0), COALESCE(SUM(IMPORTE_BASE), 0) FROM VTA_LineasAFacturar(:VTA_ID)
    INTO :TOTAL, :BASE;
  SELECT COALESCE(SUM(VPR_IMPORTE_TOTAL), 0) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = :VTA_ID AND VPR_VENTA = 1
    INTO :BRUTO;
  UPDATE VT_VENTAS
     SET VTA_IMPORTE_TOTAL = :TOTAL, VTA_IMPORTE_BASE = :BASE, VTA_IMPORTE_IVA = :TOTAL - :BASE,
         VTA_DTO_IMPORTE = :BRUTO - :TOTAL
   WHERE ID = :VTA_ID;
END^

/* One settlement payment of a document (mark MARCA) brought to IMPORTE: written, changed or
   taken away (at 0). CUE_ID and FPA_ID only for a new row. */
CREATE PROCEDURE VTA_Anular_Pago (VTA_ID BIGINT, MARCA SMALLINT, IMPORTE NUMERIC(15,2), CUE_ID BIGINT,
                                  FPA_ID BIGINT, EPL_ID BIGINT, CONCEPTO VARCHAR(50))
AS
DECLARE VPA_ID BIGINT;
DECLARE MULT INTEGER;
DECLARE SITIO INTEGER;
BEGIN
  VPA_ID = NULL;
  SELECT FIRST 1 ID FROM VT_PAGOS WHERE VPA_VTA_ID = :VTA_ID AND VPA_ANULACION = :MARCA INTO :VPA_ID;
  IF (VPA_ID IS NOT NULL) THEN
  BEGIN
    IF (IMPORTE = 0) THEN
      DELETE FROM VT_PAGOS WHERE ID = :VPA_ID;
    ELSE
      UPDATE VT_PAGOS SET VPA_IMPORTE = :IMPORTE WHERE ID = :VPA_ID AND VPA_IMPORTE <> :IMPORTE;
  END
  ELSE IF (IMPORTE <> 0) THEN
  BEGIN
    SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULT, :SITIO;
    INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FPA_ID, VPA_FECHA, VPA_HORA,
                          VPA_IMPORTE, VPA_CONCEPTO, VPA_ANULACION)
    SELECT GEN_ID(VT_PAGOS_GEN, 1) * :MULT + :SITIO, V.ID_EMPRESA, :VTA_ID, :CUE_ID, :EPL_ID, :FPA_ID,
           CAST(CURRENT_DATE AS TIMESTAMP), CURRENT_TIMESTAMP, :IMPORTE, :CONCEPTO, :MARCA
      FROM VT_VENTAS V WHERE V.ID = :VTA_ID;
  END
END^

/* The money of a cancellation (VTA_ID: the cancelled sale) brought in line with what its
   credit sale gives back (VTA_ANULA_IMPORTE = A), its voucher (V, the payment with mark 2) and
   its exchange sale: PAGO = the smaller of the exchange sale's asked amount and its total (never
   below 0); the exchange sale's payment +PAGO (mark 4), the credit sale's -PAGO (mark 3), and
   the cash refund -(A - V - PAGO) in the till (mark 1). The cash refund is lowered before the
   other payments grow, so no step takes the credit sale past what it gives back. */
CREATE PROCEDURE VTA_Anular_Liquidar (VTA_ID BIGINT, EPL_ID BIGINT)
AS
DECLARE ABONO BIGINT;
DECLARE ACAMBIO BIGINT;
DECLARE EMP_ID BIGINT;
DECLARE A NUMERIC(15,2);
DECLARE V NUMERIC(15,2);
DECLARE PAGO NUMERIC(15,2);
DECLARE PEDIDO NUMERIC(15,2);
DECLARE TOTAL NUMERIC(15,2);
DECLARE EFECTIVO NUMERIC(15,2);
DECLARE CUE_ID BIGINT;
BEGIN
  SELECT VTA_ABONO_VTA_ID FROM VT_VENTAS WHERE ID = :VTA_ID INTO :ABONO;
  IF (ABONO IS NULL) THEN EXCEPTION VTA_ANULAR_SIN_ABONO;
  SELECT COALESCE(VTA_ANULA_IMPORTE, 0), ID_EMPRESA FROM VT_VENTAS WHERE ID = :ABONO INTO :A, :EMP_ID;
  SELECT -COALESCE(SUM(VPA_IMPORTE), 0) FROM VT_PAGOS WHERE VPA_VTA_ID = :ABONO AND VPA_ANULACION = 2 INTO :V;
  PAGO = 0;
  ACAMBIO = NULL;
  SELECT FIRST 1 ID, COALESCE(VTA_ANULA_IMPORTE, 0), COALESCE(VTA_IMPORTE_TOTAL, 0) FROM VT_VENTAS
   WHERE VTA_ANULA_VTA_ID = :VTA_ID AND ID <> :ABONO
    INTO :ACAMBIO, :PEDIDO, :TOTAL;
  IF (ACAMBIO IS NOT NULL) THEN
    PAGO = MAXVALUE(MINVALUE(PEDIDO, TOTAL), 0);
  EFECTIVO = A - V - PAGO;
  IF (EFECTIVO < 0) THEN EXCEPTION VTA_ANULAR_IMPORTES;

  CUE_ID = NULL;
  IF (EFECTIVO > 0) THEN
  BEGIN
    SELECT FIRST 1 VPA_CUE_ID FROM VT_PAGOS WHERE VPA_VTA_ID = :ABONO AND VPA_ANULACION = 1 INTO :CUE_ID;
    IF (CUE_ID IS NULL) THEN
      SELECT FIRST 1 CUE_ID FROM CX_CUENTAS
       WHERE CUE_CAJA = 1 AND CUE_EMP_ID = :EMP_ID AND CUE_OCULTO = 0
       ORDER BY CUE_ALIAS, CUE_ID
        INTO :CUE_ID;
    IF (CUE_ID IS NULL) THEN EXCEPTION VTA_ANULAR_SIN_CAJA;
  END
  EXECUTE PROCEDURE VTA_Anular_Pago(:ABONO, 1, -:EFECTIVO, :CUE_ID, 1, :EPL_ID,
                                    'Devolución de la Venta ' || :VTA_ID);
  EXECUTE PROCEDURE VTA_Anular_Pago(:ABONO, 3, -:PAGO, NULL, NULL, :EPL_ID,
                                    'Pago de la Venta a cambio ' || COALESCE(CAST(:ACAMBIO AS VARCHAR(20)), ''));
  IF (ACAMBIO IS NOT NULL) THEN
    EXECUTE PROCEDURE VTA_Anular_Pago(:ACAMBIO, 4, :PAGO, NULL, NULL, :EPL_ID,
                                      'Pagado con el Abono ' || :ABONO);
END^

/* "VTA_Anular_Abono": step 1 of a cancellation.
   In:  VTA_ID the sale cancelled; EMP_ID, EPL_ID the shop and employee cancelling it;
        IMPORTE_ABONAR (A) what goes back to the customer, 0 <= A <= what was paid on the sale
        (VTA_IMPORTE_TOTAL - VTA_IMPORTE_PENDIENTE) and at most what the lines given back are
        worth (the caller's to work out: the lines come in step 2); IMPORTE_VALE (V) the part of
        A given as a credit voucher, 0 <= V <= A (null counts as 0).
   Out: VTA_ID_ABONO the credit sale; PRD_ID_VALE the voucher product, 0 when V = 0.
   The sale's row is held first (an update of it): a second cancellation of the same sale, also
   from another workstation meanwhile, waits for this transaction and is then refused, by a
   conflict or by VTA_YA_ANULADA. Refused: no such sale (VTA_NO_EXISTE), a quotation or a credit
   sale (VTA_ANULAR_NO_VENTA), amounts out of bounds (VTA_ANULAR_IMPORTES), a cash refund in a
   shop without an active till (VTA_ANULAR_SIN_CAJA), a day closed in that till (CX_DIA_CERRADO).
   Writes: the credit sale (type 7, a sale, locked, out of the job board, dated now, the
   cancelled sale's customer, invoicing party and sale discount, no lines yet, VTA_ANULA_VTA_ID
   and VTA_ANULA_IMPORTE = A); the cancelled sale's VTA_ANULADA = 1 and VTA_ABONO_VTA_ID; when
   V > 0 the voucher (a PR_PRODUCTOS row of group 8, category 64 (made when missing), price -V,
   one use, valid for a year, PRD_PROM_VTA_ID the cancelled sale, PRD_PROM_CLI_ID its customer)
   and the credit sale's payment -V (mark 2); the cash refund -(A - V) in the till (mark 1). */
CREATE PROCEDURE VTA_Anular_Abono (VTA_ID BIGINT, EMP_ID BIGINT, EPL_ID BIGINT, IMPORTE_ABONAR NUMERIC(15,2),
                                   IMPORTE_VALE NUMERIC(15,2))
RETURNS (VTA_ID_ABONO BIGINT, PRD_ID_VALE BIGINT)
AS
DECLARE ANULADA SMALLINT;
DECLARE VENTA SMALLINT;
DECLARE TIPO BIGINT;
DECLARE CLI_ID BIGINT;
DECLARE PAGADO NUMERIC(15,2);
DECLARE MULT INTEGER;
DECLARE SITIO INTEGER;
BEGIN
  IMPORTE_ABONAR = COALESCE(IMPORTE_ABONAR, 0);
  IMPORTE_VALE = COALESCE(IMPORTE_VALE, 0);
  PRD_ID_VALE = 0;
  /* Held before it is read. */
  UPDATE VT_VENTAS SET VTA_ANULADA = VTA_ANULADA WHERE ID = :VTA_ID;
  IF (ROW_COUNT = 0) THEN EXCEPTION VTA_NO_EXISTE;
  SELECT VTA_ANULADA, VTA_VENTA, VTA_VTP_ID, NULLIF(VTA_CLI_ID, 0),
         COALESCE(VTA_IMPORTE_TOTAL, 0) - COALESCE(VTA_IMPORTE_PENDIENTE, 0)
    FROM VT_VENTAS WHERE ID = :VTA_ID
    INTO :ANULADA, :VENTA, :TIPO, :CLI_ID, :PAGADO;
  IF (ANULADA <> 0) THEN EXCEPTION VTA_YA_ANULADA;
  IF (VENTA <> 1 OR TIPO = 7) THEN EXCEPTION VTA_ANULAR_NO_VENTA;
  IF (IMPORTE_ABONAR < 0 OR IMPORTE_ABONAR > MAXVALUE(PAGADO, 0) OR IMPORTE_VALE < 0
      OR IMPORTE_VALE > IMPORTE_ABONAR) THEN
    EXCEPTION VTA_ANULAR_IMPORTES;

  SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULT, :SITIO;
  VTA_ID_ABONO = GEN_ID(VT_VENTAS_GEN, 1) * MULT + SITIO;
  INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_CCC_ID, VTA_VTP_ID, VTA_EPL_ID, VTA_OFT_ID, VTA_TAR_ID,
                         VTA_CONCEPTO, VTA_FECHA, VTA_HORA, VTA_FAC_FSE_ID, VTA_FAC_CC_ID, VTA_FAC_FTP_ID,
                         VTA_FAC_NOMBRE, VTA_FAC_DIRECCION, VTA_FAC_POBLACION, VTA_FAC_PROVINCIA, VTA_FAC_PAIS,
                         VTA_FAC_NIF, VTA_FAC_CP, VTA_A_CTA_IMPORTE, VTA_DTO, VTA_DTO_IMPORTE, VTA_IMPORTE_BASE,
                         VTA_IMPORTE_IVA, VTA_IMPORTE_TOTAL, VTA_PRESUPUESTO, VTA_VENTA, VTA_ANULADA, VTA_CERRADA,
                         VTA_ENCARGO_NO_SEGUIMIENTO, VTA_DESC_GENERICA, VTA_DESC_OPTICO, VTA_OCULTO,
                         VTA_ANULA_VTA_ID, VTA_ANULA_IMPORTE)
  SELECT :VTA_ID_ABONO, :EMP_ID, VTA_CLI_ID, VTA_CCC_ID, 7, :EPL_ID, VTA_OFT_ID, VTA_TAR_ID,
         'Abono de la Venta ' || :VTA_ID, CURRENT_DATE, CURRENT_TIME, VTA_FAC_FSE_ID, VTA_FAC_CC_ID, VTA_FAC_FTP_ID,
         VTA_FAC_NOMBRE, VTA_FAC_DIRECCION, VTA_FAC_POBLACION, VTA_FAC_PROVINCIA, VTA_FAC_PAIS,
         VTA_FAC_NIF, VTA_FAC_CP, 0, VTA_DTO, 0, 0, 0, 0, 0, 1, 0, 1, 1, VTA_DESC_GENERICA, VTA_DESC_OPTICO, 0,
         :VTA_ID, :IMPORTE_ABONAR
    FROM VT_VENTAS WHERE ID = :VTA_ID;
  UPDATE VT_VENTAS SET VTA_ANULADA = 1, VTA_ABONO_VTA_ID = :VTA_ID_ABONO WHERE ID = :VTA_ID;

  IF (IMPORTE_VALE > 0) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM PR_SUBGRUPOS WHERE ID = 64)) THEN
      INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (64, 8, 'Vales de Abono');
    PRD_ID_VALE = GEN_ID(PR_PRODUCTOS_GEN, 1) * MULT + SITIO;
    INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_MODELO, PRD_NOMBRE, PRD_MARGEN_COMERCIAL,
                              PRD_IVA, PRD_PVC, PRD_PVP, PRD_PROM_CLI_ID, PRD_PROM_VTA_ID, PRD_PROM_EPL_ID,
                              PRD_PROM_FECHA, PRD_PROM_VALIDEZ, PRD_PROM_UN_SOLO_USO, PRD_PROM_PORCENTAJE_FIJO)
    SELECT :PRD_ID_VALE, :EMP_ID, 8, 64, 'Vale de Abono', 'Vale de Abono de la Venta ' || :VTA_ID, 0,
           G.PRG_IVA, 0, -:IMPORTE_VALE, :CLI_ID, :VTA_ID, :EPL_ID, CURRENT_DATE, DATEADD(1 YEAR TO CURRENT_DATE), 1, 0
      FROM PR_GRUPOS G WHERE G.ID = 8;
    EXECUTE PROCEDURE VTA_Anular_Pago(:VTA_ID_ABONO, 2, -:IMPORTE_VALE, NULL, NULL, :EPL_ID,
                                      'Vale de Abono ' || :PRD_ID_VALE);
  END
  EXECUTE PROCEDURE VTA_Anular_Liquidar(:VTA_ID, :EPL_ID);
END^

/* "VTA_Anular_Abono_Producto": step 2, once per line given back.
   In:  VTA_ID_ABONO the credit sale of step 1; VPR_ID a line (ID_LINEA) of the cancelled sale.
   The line is marked returned (VPR_DEVUELTO = 1) and copied into the credit sale with its units,
   total and base turned negative (no order mark, no pair or lens order: those stay with the
   original); the credit sale's totals are worked again. Refused: not a credit sale of a
   cancellation (VTA_ANULAR_SIN_ABONO), a line of another sale or already returned
   (VTA_ANULAR_LINEA). */
CREATE PROCEDURE VTA_Anular_Abono_Producto (VTA_ID_ABONO BIGINT, VPR_ID BIGINT)
AS
DECLARE ORIGEN BIGINT;
DECLARE TIPO BIGINT;
DECLARE MULT INTEGER;
DECLARE SITIO INTEGER;
DECLARE EMP_ID BIGINT;
BEGIN
  ORIGEN = NULL;
  SELECT VTA_ANULA_VTA_ID, VTA_VTP_ID, ID_EMPRESA FROM VT_VENTAS WHERE ID = :VTA_ID_ABONO INTO :ORIGEN, :TIPO, :EMP_ID;
  IF (ORIGEN IS NULL OR TIPO IS DISTINCT FROM 7) THEN EXCEPTION VTA_ANULAR_SIN_ABONO;
  UPDATE VT_PRODUCTOS SET VPR_DEVUELTO = 1 WHERE ID_LINEA = :VPR_ID AND VPR_VTA_ID = :ORIGEN AND VPR_DEVUELTO = 0;
  IF (ROW_COUNT = 0) THEN EXCEPTION VTA_ANULAR_LINEA;
  SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULT, :SITIO;
  INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PVO,
      VPR_PVP_SIN_SUPLEMENTOS, VPR_SUPLEMENTO_IMPORTE, VPR_PVP, VPR_IVA, VPR_REC_EQ, VPR_DTO, VPR_IMPORTE_TOTAL,
      VPR_IMPORTE_BASE, VPR_PEDIR, VPR_PRG_ID, VPR_PRS_ID, VPR_PRV_ID, VPR_MAR_ID, VPR_NOMBRE, VPR_NOMBRE_GENERICO,
      VPR_MODELO, VPR_DESCRIPCION, VPR_REF_FABRICANTE, VPR_SUPLEMENTO, VPR_DERECHO, VPR_IZQUIERDO, VPR_DEVUELTO,
      VPR_VENTA)
  SELECT GEN_ID(VT_PRODUCTOS_GEN, 1) * :MULT + :SITIO, :EMP_ID, :VTA_ID_ABONO, VPR_PRD_ID, -COALESCE(VPR_UNIDADES, 0),
      VPR_PVO, VPR_PVP_SIN_SUPLEMENTOS, VPR_SUPLEMENTO_IMPORTE, VPR_PVP, VPR_IVA, VPR_REC_EQ, VPR_DTO,
      -COALESCE(VPR_IMPORTE_TOTAL, 0), -COALESCE(VPR_IMPORTE_BASE, 0), 0, VPR_PRG_ID, VPR_PRS_ID, VPR_PRV_ID,
      VPR_MAR_ID, VPR_NOMBRE, VPR_NOMBRE_GENERICO, VPR_MODELO, VPR_DESCRIPCION, VPR_REF_FABRICANTE, VPR_SUPLEMENTO,
      VPR_DERECHO, VPR_IZQUIERDO, 0, VPR_VENTA
    FROM VT_PRODUCTOS WHERE ID_LINEA = :VPR_ID;
  EXECUTE PROCEDURE VTA_Anular_Totales(:VTA_ID_ABONO);
END^

/* "VTA_Anular_ACambio": step 3, when products are taken in exchange.
   In:  VTA_ID the cancelled sale (after step 1); EMP_ID, EPL_ID the shop and employee; PAGO
        what the credit pays of the exchange sale, 0 <= PAGO <= the cash refund left (A - V);
        DESCUENTO the exchange sale's discount, 0..100 %.
   Out: VTA_ID_ACAMBIO the exchange sale: a sale of the cancelled sale's type and customer, dated
        now, with that discount, no lines yet, VTA_ANULA_VTA_ID = VTA_ID, VTA_ANULA_IMPORTE = PAGO.
   It is paid from the credit as its lines come (step 4): min(PAGO, its total), the cash refund
   shrinking by the same. Refused: a sale not cancelled by a credit sale (VTA_ANULAR_SIN_ABONO),
   a second exchange sale (VTA_ANULAR_ACAMBIO_REPETIDO), amounts out of bounds
   (VTA_ANULAR_IMPORTES). */
CREATE PROCEDURE VTA_Anular_ACambio (VTA_ID BIGINT, EMP_ID BIGINT, EPL_ID BIGINT, PAGO NUMERIC(15,2),
                                     DESCUENTO NUMERIC(15,4))
RETURNS (VTA_ID_ACAMBIO BIGINT)
AS
DECLARE ABONO BIGINT;
DECLARE A NUMERIC(15,2);
DECLARE V NUMERIC(15,2);
DECLARE MULT INTEGER;
DECLARE SITIO INTEGER;
BEGIN
  PAGO = COALESCE(PAGO, 0);
  DESCUENTO = COALESCE(DESCUENTO, 0);
  ABONO = NULL;
  SELECT VTA_ABONO_VTA_ID FROM VT_VENTAS WHERE ID = :VTA_ID INTO :ABONO;
  IF (ABONO IS NULL) THEN EXCEPTION VTA_ANULAR_SIN_ABONO;
  IF (EXISTS (SELECT 1 FROM VT_VENTAS WHERE VTA_ANULA_VTA_ID = :VTA_ID AND ID <> :ABONO)) THEN
    EXCEPTION VTA_ANULAR_ACAMBIO_REPETIDO;
  SELECT COALESCE(VTA_ANULA_IMPORTE, 0) FROM VT_VENTAS WHERE ID = :ABONO INTO :A;
  SELECT -COALESCE(SUM(VPA_IMPORTE), 0) FROM VT_PAGOS WHERE VPA_VTA_ID = :ABONO AND VPA_ANULACION = 2 INTO :V;
  IF (PAGO < 0 OR PAGO > A - V OR DESCUENTO < 0 OR DESCUENTO > 100) THEN EXCEPTION VTA_ANULAR_IMPORTES;

  SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULT, :SITIO;
  VTA_ID_ACAMBIO = GEN_ID(VT_VENTAS_GEN, 1) * MULT + SITIO;
  INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_CCC_ID, VTA_VTP_ID, VTA_EPL_ID, VTA_OFT_ID, VTA_TAR_ID,
                         VTA_CONCEPTO, VTA_FECHA, VTA_HORA, VTA_FAC_FSE_ID, VTA_FAC_CC_ID, VTA_FAC_FTP_ID,
                         VTA_FAC_NOMBRE, VTA_FAC_DIRECCION, VTA_FAC_POBLACION, VTA_FAC_PROVINCIA, VTA_FAC_PAIS,
                         VTA_FAC_NIF, VTA_FAC_CP, VTA_A_CTA_IMPORTE, VTA_DTO, VTA_DTO_IMPORTE, VTA_IMPORTE_BASE,
                         VTA_IMPORTE_IVA, VTA_IMPORTE_TOTAL, VTA_PRESUPUESTO, VTA_VENTA, VTA_ANULADA, VTA_CERRADA,
                         VTA_DESC_GENERICA, VTA_DESC_OPTICO, VTA_OCULTO, VTA_ANULA_VTA_ID, VTA_ANULA_IMPORTE)
  SELECT :VTA_ID_ACAMBIO, :EMP_ID, VTA_CLI_ID, VTA_CCC_ID, VTA_VTP_ID, :EPL_ID, VTA_OFT_ID, VTA_TAR_ID,
         'A cambio de la Venta ' || :VTA_ID, CURRENT_DATE, CURRENT_TIME, VTA_FAC_FSE_ID, VTA_FAC_CC_ID, VTA_FAC_FTP_ID,
         VTA_FAC_NOMBRE, VTA_FAC_DIRECCION, VTA_FAC_POBLACION, VTA_FAC_PROVINCIA, VTA_FAC_PAIS,
         VTA_FAC_NIF, VTA_FAC_CP, 0, :DESCUENTO, 0, 0, 0, 0, 0, 1, 0, 0, VTA_DESC_GENERICA, VTA_DESC_OPTICO, 0,
         :VTA_ID, :PAGO
    FROM VT_VENTAS WHERE ID = :VTA_ID;
END^

/* "VTA_Anular_ACambio_Producto": step 4, once per product taken in exchange.
   In:  PRD_ID the product; VTA_ID_ACAMBIO the exchange sale of step 3; EMP_ID the shop;
        UNIDADES (more than 0), IMPORTE the unit price with VAT, DESCUENTO the line discount, BASE
        and TOTAL the line's figures (by the line formula, worked by the caller).
   A line of the exchange sale with the product's name, group, category, supplier, brand, model,
   cost and VAT (PRD_IVA, PRD_REC_EQ); the exchange sale's totals are worked again and its payment
   from the credit settled. Refused: not an exchange sale of a cancellation
   (VTA_ANULAR_SIN_ABONO), no such product or units not above 0 (VTA_ANULAR_PRODUCTO). */
CREATE PROCEDURE VTA_Anular_ACambio_Producto (PRD_ID BIGINT, VTA_ID_ACAMBIO BIGINT, EMP_ID BIGINT, UNIDADES INTEGER,
                                              IMPORTE NUMERIC(15,2), DESCUENTO NUMERIC(15,4), BASE NUMERIC(15,2),
                                              TOTAL NUMERIC(15,2))
AS
DECLARE ORIGEN BIGINT;
DECLARE TIPO BIGINT;
DECLARE EPL_ID BIGINT;
DECLARE MULT INTEGER;
DECLARE SITIO INTEGER;
BEGIN
  ORIGEN = NULL;
  SELECT VTA_ANULA_VTA_ID, VTA_VTP_ID, VTA_EPL_ID FROM VT_VENTAS WHERE ID = :VTA_ID_ACAMBIO INTO :ORIGEN, :TIPO, :EPL_ID;
  IF (ORIGEN IS NULL OR TIPO = 7) THEN EXCEPTION VTA_ANULAR_SIN_ABONO;
  IF (COALESCE(UNIDADES, 0) <= 0 OR NOT EXISTS (SELECT 1 FROM PR_PRODUCTOS WHERE ID = :PRD_ID)) THEN
    EXCEPTION VTA_ANULAR_PRODUCTO;
  SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULT, :SITIO;
  INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PVO,
      VPR_PVP_SIN_SUPLEMENTOS, VPR_PVP, VPR_IVA, VPR_REC_EQ, VPR_DTO, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE, VPR_PEDIR,
      VPR_PRG_ID, VPR_PRS_ID, VPR_PRV_ID, VPR_MAR_ID, VPR_NOMBRE, VPR_MODELO, VPR_REF_FABRICANTE, VPR_VENTA)
  SELECT GEN_ID(VT_PRODUCTOS_GEN, 1) * :MULT + :SITIO, :EMP_ID, :VTA_ID_ACAMBIO, P.ID, :UNIDADES, P.PRD_PVC,
      :IMPORTE, :IMPORTE, P.PRD_IVA, P.PRD_REC_EQ, COALESCE(:DESCUENTO, 0), :TOTAL, :BASE, 0,
      P.PRD_PRG_ID, P.PRD_PRS_ID, P.PRD_PRV_ID, P.PRD_MAR_ID, P.PRD_NOMBRE, P.PRD_MODELO, P.PRD_REF_FABRICANTE, 1
    FROM PR_PRODUCTOS P WHERE P.ID = :PRD_ID;
  EXECUTE PROCEDURE VTA_Anular_Totales(:VTA_ID_ACAMBIO);
  EXECUTE PROCEDURE VTA_Anular_Liquidar(:ORIGEN, :EPL_ID);
END^

SET TERM ; ^

COMMIT;

/* Payments. A payment is of one sale (VPA_VTA_ID) or of one invoice (VPA_FAC_ID), never of
   both and never of neither: the pending amount it reduces, the receipt it prints and the
   ledger line it makes all follow from which one it names.

   What a payment leaves pending is kept by the database where each total is kept:
     VTA_IMPORTE_PENDIENTE = VTA_IMPORTE_TOTAL - (VTA_A_CTA_IMPORTE + the sale's payments
       + the sale's share of the payments of its invoices) (triggers VT_VENTAS_PENDIENTE,
       VT_PAGOS_PENDIENTE and VT_FAC_LINEA_PENDIENTE, 020_VT_PROCEDIMIENTOS.sql);
     FAC_IMPORTE_PENDIENTE = FAC_IMPORTE_TOTAL - the invoice's payments
       (triggers VT_FACTURA_PENDIENTE and VT_PAGOS_PENDIENTE_FAC, 030_VT_FACTURACION.sql);
   each missing value counted as 0, from the stored rows. */

ALTER TABLE VT_PAGOS ADD CONSTRAINT CK_VPA_ORIGEN
  CHECK ((VPA_VTA_ID IS NULL AND VPA_FAC_ID IS NOT NULL) OR (VPA_VTA_ID IS NOT NULL AND VPA_FAC_ID IS NULL));

COMMIT;

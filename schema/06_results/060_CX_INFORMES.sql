/* What the report windows read besides the day ledgers: the sales behind a sales invoice
   and the invoicing journal. Read only. */

SET TERM ^ ;

/* The dates of the sales whose lines an invoice holds, "dd/mm/yyyy" by date and separated
   by ", "; empty when it holds no sale line. */
CREATE PROCEDURE "FAC_FechasVenta" (I_FAC_ID BIGINT)
RETURNS (FECHAS VARCHAR(2000))
AS
DECLARE FECHA DATE;
BEGIN
  FECHAS = '';
  /* Driven by the invoice's lines: the outer joins keep that order whatever the statistics
     (with those of a new file the server may start from every sale). */
  FOR SELECT DISTINCT CAST(V.VTA_FECHA AS DATE)
        FROM VT_FAC_LINEA L
        LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID
        LEFT JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID
       WHERE L.FLI_FAC_ID = :I_FAC_ID AND V.VTA_FECHA IS NOT NULL
       ORDER BY 1
        INTO :FECHA
  DO
  BEGIN
    IF (FECHAS <> '') THEN FECHAS = FECHAS || ', ';
    FECHAS = FECHAS || LPAD(CAST(EXTRACT(DAY FROM FECHA) AS VARCHAR(2)), 2, '0') || '/' ||
             LPAD(CAST(EXTRACT(MONTH FROM FECHA) AS VARCHAR(2)), 2, '0') || '/' || CAST(EXTRACT(YEAR FROM FECHA) AS VARCHAR(4));
  END
  SUSPEND;
END^

/* The numbers (keys) of the sales whose lines an invoice holds, in order, separated by ", ". */
CREATE PROCEDURE "FAC_NumerosVenta" (I_FAC_ID BIGINT)
RETURNS (NUMEROS VARCHAR(2000))
AS
DECLARE NUMERO BIGINT;
BEGIN
  NUMEROS = '';
  FOR SELECT DISTINCT P.VPR_VTA_ID
        FROM VT_FAC_LINEA L JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID
       WHERE L.FLI_FAC_ID = :I_FAC_ID AND P.VPR_VTA_ID IS NOT NULL
       ORDER BY 1
        INTO :NUMERO
  DO
  BEGIN
    IF (NUMEROS <> '') THEN NUMEROS = NUMEROS || ', ';
    NUMEROS = NUMEROS || NUMERO;
  END
  SUSPEND;
END^

/* The invoicing journal: per day of the period (inclusive) and shop (null = all), the sales
   invoices by the sum of their lines; an invoice whose lines add up to zero or more goes to
   HABER, a credit note (less than zero) to DEBE with its sign turned. So HABER - DEBE is the
   sum of the lines of VT_FAC_LINEA. */
CREATE PROCEDURE "CX_DiarioFacturacion" (I_EMP_ID BIGINT, I_DESDE TIMESTAMP, I_HASTA TIMESTAMP)
RETURNS (
  FECHA DATE, FAC_ID BIGINT, FAC_NUMERO VARCHAR(20),
  HABER_BASE NUMERIC(18,2), HABER_IVA NUMERIC(18,2), HABER_TOTAL NUMERIC(18,2),
  DEBE_BASE NUMERIC(18,2), DEBE_IVA NUMERIC(18,2), DEBE_TOTAL NUMERIC(18,2))
AS
DECLARE BASE NUMERIC(18,2);
DECLARE IVA NUMERIC(18,2);
DECLARE TOTAL NUMERIC(18,2);
BEGIN
  FOR SELECT CAST(F.FAC_FECHA AS DATE), F.FAC_ID, F.FAC_NUMERO,
             COALESCE(SUM(L.FLI_IMPORTE_BASE), 0), COALESCE(SUM(L.FLI_IMPORTE_IVA), 0), COALESCE(SUM(L.FLI_IMPORTE_TOTAL), 0)
        FROM VT_FACTURA F JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID
       WHERE F.FAC_FECHA >= CAST(:I_DESDE AS DATE) AND F.FAC_FECHA < CAST(:I_HASTA AS DATE) + 1
         AND (:I_EMP_ID IS NULL OR F.FAC_EMP_ID = :I_EMP_ID)
       GROUP BY 1, 2, 3
       ORDER BY 1, 3, 2
        INTO :FECHA, :FAC_ID, :FAC_NUMERO, :BASE, :IVA, :TOTAL
  DO
  BEGIN
    IF (TOTAL >= 0) THEN
    BEGIN
      HABER_BASE = BASE; HABER_IVA = IVA; HABER_TOTAL = TOTAL;
      DEBE_BASE = 0; DEBE_IVA = 0; DEBE_TOTAL = 0;
    END
    ELSE
    BEGIN
      HABER_BASE = 0; HABER_IVA = 0; HABER_TOTAL = 0;
      DEBE_BASE = -BASE; DEBE_IVA = -IVA; DEBE_TOTAL = -TOTAL;
    END
    SUSPEND;
  END
END^

/* The journal's VAT by rate of the invoice lines: HABER the VAT of the invoices, DEBE that
   of the credit notes (sign turned), as "CX_DiarioFacturacion" splits them. */
CREATE PROCEDURE "CX_DiarioFacturacion_IVA" (I_EMP_ID BIGINT, I_DESDE TIMESTAMP, I_HASTA TIMESTAMP)
RETURNS (IVA NUMERIC(15,2), DEBE NUMERIC(18,2), HABER NUMERIC(18,2))
AS
BEGIN
  FOR SELECT L.FLI_IVA,
             COALESCE(SUM(CASE WHEN D.HABER_TOTAL = 0 AND D.DEBE_TOTAL > 0 THEN -L.FLI_IMPORTE_IVA ELSE 0 END), 0),
             COALESCE(SUM(CASE WHEN D.HABER_TOTAL = 0 AND D.DEBE_TOTAL > 0 THEN 0 ELSE L.FLI_IMPORTE_IVA END), 0)
        FROM "CX_DiarioFacturacion"(:I_EMP_ID, :I_DESDE, :I_HASTA) D
        JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = D.FAC_ID
       GROUP BY L.FLI_IVA
       ORDER BY L.FLI_IVA
        INTO :IVA, :DEBE, :HABER
  DO
    SUSPEND;
END^

SET TERM ; ^
COMMIT;

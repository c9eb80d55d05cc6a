/* Sales statistics and the sales journal.

   Which day a sale counts on: its date VTA_FECHA, or the date of its last payment
   VTA_FECHA_COBRO when AX_CONFIG.CFG_VTA_IMPUTAR_X_ULTIMO_COBRO is 1. The procedures read the
   setting once and build their statement on the one date column, so the date index drives.
   A sale is a row of VT_VENTAS with VTA_VENTA = 1 (quotations are not). */

/* The twelve months, named for the grids and reports. */
CREATE TABLE AX_MESES (
  MES_NUMERO       INTEGER NOT NULL PRIMARY KEY,
  MES_DESCRIPCION  VARCHAR(20)
);
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (1, 'Enero');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (2, 'Febrero');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (3, 'Marzo');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (4, 'Abril');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (5, 'Mayo');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (6, 'Junio');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (7, 'Julio');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (8, 'Agosto');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (9, 'Septiembre');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (10, 'Octubre');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (11, 'Noviembre');
INSERT INTO AX_MESES (MES_NUMERO, MES_DESCRIPCION) VALUES (12, 'Diciembre');
COMMIT;

CREATE INDEX IX_VTA_FECHA_COBRO ON VT_VENTAS (VTA_FECHA_COBRO);
COMMIT;

SET TERM ^ ;

/* "CX_Estadistica": a sale line's figures by month, for two periods side by side.
   In:  PERIODO_1_DESDE, PERIODO_1_HASTA, PERIODO_2_DESDE, PERIODO_2_HASTA  the two periods
        (whole days); EMP_ID shop (ID_EMPRESA), EPL_ID seller (VTA_EPL_ID), PRG_ID group,
        PRS_ID subgroup, PRV_ID supplier, MAR_ID brand, PRD_ID product (of the line);
        a null filter does not filter, a null period counts nothing.
   Out: one row per month of AX_MESES in month order; a line counts in the month of the day
        its sale counts on (see above), in each period that holds that day. Per period
        (_1, _2), every line's figure rounded to cents first, then summed:
          UNIDADES  VPR_UNIDADES
          PVP       VPR_IMPORTE_TOTAL - VPR_IMPORTE_TOTAL * VTA_DTO / 100  (net of the sale
                    discount)
          PVO       VPR_UNIDADES * VPR_PVO * (100 + VPR_IVA) / 100  (cost with VAT)
          DTO_PVP   VPR_UNIDADES * VPR_PVP * VPR_DTO / 100 + VPR_IMPORTE_TOTAL * VTA_DTO / 100
          DTO_PVO   0 (no purchase discount is applied)
          TOTAL     VPR_IMPORTE_TOTAL
        These are the seller statistics' line figures, so both agree; a missing value is 0. */
CREATE OR ALTER PROCEDURE "CX_Estadistica" (
  PERIODO_1_DESDE DATE, PERIODO_1_HASTA DATE, PERIODO_2_DESDE DATE, PERIODO_2_HASTA DATE,
  EMP_ID BIGINT, EPL_ID BIGINT, PRG_ID BIGINT, PRS_ID BIGINT, PRV_ID BIGINT, MAR_ID BIGINT, PRD_ID BIGINT)
RETURNS (
  MES_DESCRIPCION VARCHAR(20), MES_NUMERO INTEGER,
  UNIDADES_1 BIGINT, PVP_1 NUMERIC(18,2), PVO_1 NUMERIC(18,2), DTO_PVP_1 NUMERIC(18,2),
  DTO_PVO_1 NUMERIC(18,2), TOTAL_1 NUMERIC(18,2),
  UNIDADES_2 BIGINT, PVP_2 NUMERIC(18,2), PVO_2 NUMERIC(18,2), DTO_PVP_2 NUMERIC(18,2),
  DTO_PVO_2 NUMERIC(18,2), TOTAL_2 NUMERIC(18,2))
AS
DECLARE FECHA VARCHAR(20);
DECLARE FILTROS VARCHAR(1000);
DECLARE CIFRAS VARCHAR(2000);
DECLARE LINEAS VARCHAR(300);
DECLARE CERO1 VARCHAR(200);
DECLARE SQL VARCHAR(8000);
BEGIN
  FECHA = 'VTA_FECHA';
  IF (EXISTS(SELECT 1 FROM AX_CONFIG WHERE CFG_VTA_IMPUTAR_X_ULTIMO_COBRO = 1)) THEN FECHA = 'VTA_FECHA_COBRO';
  /* Every named value must appear in the text: a filter not given is a condition that holds. */
  FILTROS =
    ' AND (CAST(:EMP AS BIGINT) IS NULL OR V.ID_EMPRESA = :EMP)' ||
    ' AND (CAST(:EPL AS BIGINT) IS NULL OR V.VTA_EPL_ID = :EPL)' ||
    ' AND (CAST(:PRG AS BIGINT) IS NULL OR P.VPR_PRG_ID = :PRG)' ||
    ' AND (CAST(:PRS AS BIGINT) IS NULL OR P.VPR_PRS_ID = :PRS)' ||
    ' AND (CAST(:PRV AS BIGINT) IS NULL OR P.VPR_PRV_ID = :PRV)' ||
    ' AND (CAST(:MAR AS BIGINT) IS NULL OR P.VPR_MAR_ID = :MAR)' ||
    ' AND (CAST(:PRD AS BIGINT) IS NULL OR P.VPR_PRD_ID = :PRD)';
  CIFRAS =
    ' CAST(COALESCE(P.VPR_UNIDADES, 0) AS BIGINT),' ||
    ' CAST(COALESCE(P.VPR_IMPORTE_TOTAL, 0) - COALESCE(P.VPR_IMPORTE_TOTAL, 0) * COALESCE(V.VTA_DTO, 0) / 100 AS NUMERIC(18,2)),' ||
    ' CAST(COALESCE(P.VPR_UNIDADES, 0) * COALESCE(P.VPR_PVO, 0) * (100 + COALESCE(P.VPR_IVA, 0)) / 100 AS NUMERIC(18,2)),' ||
    ' CAST(COALESCE(P.VPR_UNIDADES, 0) * COALESCE(P.VPR_PVP, 0) * COALESCE(P.VPR_DTO, 0) / 100' ||
    '   + COALESCE(P.VPR_IMPORTE_TOTAL, 0) * COALESCE(V.VTA_DTO, 0) / 100 AS NUMERIC(18,2)),' ||
    ' CAST(COALESCE(P.VPR_IMPORTE_TOTAL, 0) AS NUMERIC(18,2))';
  LINEAS = ' FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE V.VTA_VENTA = 1 AND V.' || FECHA;
  CERO1 = ' CAST(0 AS BIGINT), CAST(0 AS NUMERIC(18,2)), CAST(0 AS NUMERIC(18,2)), CAST(0 AS NUMERIC(18,2)), CAST(0 AS NUMERIC(18,2))';
  /* One pass over each period's lines (the date index drives each), summed by month together with
     a row of zeros per month, so that every month shows. */
  SQL =
    'SELECT (SELECT A.MES_DESCRIPCION FROM AX_MESES A WHERE A.MES_NUMERO = X.MES), X.MES,' ||
    ' SUM(X.U1), SUM(X.PVP1), SUM(X.PVO1), SUM(X.DTO1), 0, SUM(X.TOT1),' ||
    ' SUM(X.U2), SUM(X.PVP2), SUM(X.PVO2), SUM(X.DTO2), 0, SUM(X.TOT2)' ||
    ' FROM (SELECT M.MES_NUMERO AS MES,' || CERO1 || ',' || CERO1 || ' FROM AX_MESES M' ||
    ' UNION ALL SELECT EXTRACT(MONTH FROM V.' || FECHA || '),' || CIFRAS || ',' || CERO1 ||
    LINEAS || ' BETWEEN :D1 AND :H1' || FILTROS ||
    ' UNION ALL SELECT EXTRACT(MONTH FROM V.' || FECHA || '),' || CERO1 || ',' || CIFRAS ||
    LINEAS || ' BETWEEN :D2 AND :H2' || FILTROS ||
    ') X (MES, U1, PVP1, PVO1, DTO1, TOT1, U2, PVP2, PVO2, DTO2, TOT2)' ||
    ' GROUP BY X.MES ORDER BY X.MES';
  FOR EXECUTE STATEMENT (SQL)
      (D1 := PERIODO_1_DESDE, H1 := PERIODO_1_HASTA, D2 := PERIODO_2_DESDE, H2 := PERIODO_2_HASTA,
       EMP := EMP_ID, EPL := EPL_ID, PRG := PRG_ID, PRS := PRS_ID, PRV := PRV_ID, MAR := MAR_ID, PRD := PRD_ID)
      INTO :MES_DESCRIPCION, :MES_NUMERO,
           :UNIDADES_1, :PVP_1, :PVO_1, :DTO_PVP_1, :DTO_PVO_1, :TOTAL_1,
           :UNIDADES_2, :PVP_2, :PVO_2, :DTO_PVP_2, :DTO_PVO_2, :TOTAL_2
  DO
    SUSPEND;
END^

/* "VTA_Diario": the sales of a shop in a period, one by one, with what has been collected.
   In:  EMP_ID the shop (ID_EMPRESA); DESDE, HASTA whole days, applied to the day the sale
        counts on (see above), as the journal's breakdowns are.
   Out: one row per sale (VTA_VENTA = 1) ordered by date, hour and key; VTP_TIPO the sale
        type's name; PAGOS = the sale's own payments (VT_PAGOS.VPA_VTA_ID) plus its share of
        the payments of its invoices ("VTA_PagosEnFactura"); missing amounts are 0. The down
        payment VTA_A_CTA_IMPORTE is apart. */
CREATE OR ALTER PROCEDURE "VTA_Diario" (EMP_ID BIGINT, DESDE DATE, HASTA DATE)
RETURNS (
  ID BIGINT, VTA_FECHA DATE, VTA_HORA TIME, VTA_CONCEPTO VARCHAR(50), VTP_TIPO VARCHAR(100),
  VTA_A_CTA_IMPORTE NUMERIC(18,2), VTA_IMPORTE_TOTAL NUMERIC(18,2), VTA_IMPORTE_PENDIENTE NUMERIC(18,2),
  PAGOS NUMERIC(18,2))
AS
DECLARE FECHA VARCHAR(20);
DECLARE DIRECTOS NUMERIC(18,2);
DECLARE FACTURAS NUMERIC(18,2);
BEGIN
  FECHA = 'VTA_FECHA';
  IF (EXISTS(SELECT 1 FROM AX_CONFIG WHERE CFG_VTA_IMPUTAR_X_ULTIMO_COBRO = 1)) THEN FECHA = 'VTA_FECHA_COBRO';
  FOR EXECUTE STATEMENT (
      'SELECT V.ID, V.VTA_FECHA, V.VTA_HORA, V.VTA_CONCEPTO, T.VTP_TIPO, COALESCE(V.VTA_A_CTA_IMPORTE, 0),' ||
      ' COALESCE(V.VTA_IMPORTE_TOTAL, 0), COALESCE(V.VTA_IMPORTE_PENDIENTE, 0)' ||
      ' FROM VT_VENTAS V LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID' ||
      ' WHERE V.VTA_VENTA = 1 AND V.ID_EMPRESA = :EMP AND V.' || FECHA || ' BETWEEN :D AND :H' ||
      ' ORDER BY V.VTA_FECHA, V.VTA_HORA, V.ID')
      (EMP := EMP_ID, D := DESDE, H := HASTA)
      INTO :ID, :VTA_FECHA, :VTA_HORA, :VTA_CONCEPTO, :VTP_TIPO, :VTA_A_CTA_IMPORTE, :VTA_IMPORTE_TOTAL,
           :VTA_IMPORTE_PENDIENTE
  DO
  BEGIN
    SELECT COALESCE(SUM(VPA_IMPORTE), 0) FROM VT_PAGOS WHERE VPA_VTA_ID = :ID INTO :DIRECTOS;
    SELECT COALESCE(SUM(IMPORTE_SOBRE_VENTA), 0) FROM "VTA_PagosEnFactura"(:ID) INTO :FACTURAS;
    PAGOS = DIRECTOS + FACTURAS;
    SUSPEND;
  END
END^

SET TERM ; ^
COMMIT;

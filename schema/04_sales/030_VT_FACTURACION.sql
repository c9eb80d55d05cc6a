/* Invoicing: the numbering of the series, the invoice made from a sale, the copy and the
   credit note of an invoice, and what the invoice window reads of sales and payments.

   Numbering. Each series restarts yearly (FST_ANUAL), monthly (FST_MENSUAL) or never; one
   counter row per series and period (VT_FAC_CONTADORES) holds the last number given. The
   number is taken and the counter advanced in the caller's transaction, together with the
   invoice's counter, text and date: a rollback gives the number back, so the sequence has
   no gaps (a generator would skip). The counter row is also the lock: two workstations
   numbering in the same series wait for each other; when the one waited for commits, the
   other's snapshot is stale and FAC_NUMERACION_OCUPADA is raised. The caller then rolls
   back and runs the whole transaction again, waiting its turn for some seconds at most
   (Ventas::TFacturacion), before showing it.
   The wait itself has no limit (the driver cannot ask for one), so a numbering
   transaction is committed at once, never left open while a window waits for the user.

   The printed number FAC_NUMERO is unique over all invoices, not per series: two series
   with the same letters would otherwise print the same number twice, and the window's
   duplicate check compares the text. A series that restarts each year or month must show
   the year (or month) in its date format; otherwise the restart is refused as a repeated
   number. */

CREATE TABLE VT_FAC_CONTADORES (
  FCO_FSE_ID    BIGINT NOT NULL,
  FCO_PERIODO   INTEGER NOT NULL,          -- yyyy yearly, yyyymm monthly, 0 never restarts
  FCO_CONTADOR  INTEGER DEFAULT 0 NOT NULL, -- last number given
  FCO_FECHA     TIMESTAMP,                 -- its date: the next may not be earlier
  CONSTRAINT PK_VT_FAC_CONTADORES PRIMARY KEY (FCO_FSE_ID, FCO_PERIODO),
  CONSTRAINT FK_FCO_FSE FOREIGN KEY (FCO_FSE_ID) REFERENCES VT_FAC_SERIES (FSE_ID)
);

ALTER TABLE VT_FACTURA ADD CONSTRAINT UQ_FAC_NUMERO UNIQUE (FAC_NUMERO);
DROP INDEX IX_FAC_NUMERO;
CREATE INDEX IX_FAC_SERIE_CONTADOR ON VT_FACTURA (FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR);
/* The sales made for a corporate customer, read by the invoice's sale picker. */
CREATE INDEX IX_VTA_CCC ON VT_VENTAS (VTA_CCC_ID);

CREATE EXCEPTION FAC_NUMERACION_OCUPADA
  'La numeración de la serie está en uso en otro puesto. Vuelva a intentarlo.';
CREATE EXCEPTION FAC_SIN_SERIE
  'No hay Serie de Facturación para esta Factura: elija una o indíquela en la Configuración.';
CREATE EXCEPTION FAC_NUMERO_REPETIDO
  'Atención, el número de factura ya está asignado a otra factura.';
CREATE EXCEPTION FAC_NUMERO_LARGO
  'El número de factura de esta serie no cabe en 20 caracteres.';
CREATE EXCEPTION FAC_NO_EXISTE
  'La Factura no existe.';
CREATE EXCEPTION FAC_BORRAR_NUMERADA
  'Sólo puede eliminarse la última Factura de su serie. Para anular esta Factura, haga un Abono.';
CREATE EXCEPTION FAC_ABONO_SIN_NUMERO
  'Una Factura sin número no se abona: puede modificarla o eliminarla.';
CREATE EXCEPTION VTA_NADA_QUE_FACTURAR
  'La Venta no tiene líneas pendientes de facturar.';


SET TERM ^ ;

/* N / D cents as money, rounded once with halves to even (D not 0). Amounts are worked in
   whole cents and millionths of a percent point, so that no step of the server's scaled
   arithmetic (which truncates quotients) rounds before this one. */
CREATE FUNCTION FAC_DivCentimos (N BIGINT, D BIGINT) RETURNS NUMERIC(15,2)
AS
DECLARE Q BIGINT;
DECLARE R BIGINT;
DECLARE S INTEGER;
BEGIN
  IF (N IS NULL OR D IS NULL OR D = 0) THEN RETURN NULL;
  S = SIGN(N) * SIGN(D);
  N = ABS(N);
  D = ABS(D);
  Q = N / D;
  R = N - Q * D;
  IF (2 * R > D OR (2 * R = D AND MOD(Q, 2) = 1)) THEN Q = Q + 1;
  RETURN S * Q / 100.00;
END^

/* The numbering period of a date in a series.
   In:  FSE_ID, FECHA.
   Out: PERIODO  yyyy for a yearly series, yyyymm for a monthly one, 0 otherwise;
        DESDE, HASTA  the period as [DESDE, HASTA). */
CREATE PROCEDURE FAC_Periodo (FSE_ID BIGINT, FECHA TIMESTAMP)
RETURNS (PERIODO INTEGER, DESDE TIMESTAMP, HASTA TIMESTAMP)
AS
DECLARE ANUAL SMALLINT;
DECLARE MENSUAL SMALLINT;
DECLARE D DATE;
BEGIN
  SELECT COALESCE(T.FST_ANUAL, 0), COALESCE(T.FST_MENSUAL, 0)
    FROM VT_FAC_SERIES S LEFT JOIN VT_FAC_SERIES_TIPOS T ON T.FST_ID = S.FSE_FST_ID
   WHERE S.FSE_ID = :FSE_ID
    INTO :ANUAL, :MENSUAL;
  D = CAST(FECHA AS DATE);
  IF (MENSUAL = 1) THEN
  BEGIN
    PERIODO = EXTRACT(YEAR FROM D) * 100 + EXTRACT(MONTH FROM D);
    DESDE = D - EXTRACT(DAY FROM D) + 1;
    HASTA = DATEADD(1 MONTH TO DESDE);
  END
  ELSE IF (ANUAL = 1) THEN
  BEGIN
    PERIODO = EXTRACT(YEAR FROM D);
    DESDE = D - EXTRACT(YEARDAY FROM D);
    HASTA = DATEADD(1 YEAR TO DESDE);
  END
  ELSE
  BEGIN
    PERIODO = 0;
    DESDE = TIMESTAMP '0001-01-01 00:00:00';
    HASTA = TIMESTAMP '9999-12-31 00:00:00';
  END
  SUSPEND;
END^

/* "FAC_PresentarNumero": the printed number of a counter in a series at a date.
   In:  FSE_ID, FECHA, CONTADOR.
   Out: NUMERO_FACTURA = FSE_NUMERACION + FSE_SERIE + the date in FST_FORMATO_FECHA + the
        counter with zeros to the left up to FSE_SERIE_DIGITOS (never cut). In the format
        yyyy, yy, mm and dd (any case) stand for year, year of two digits, month and day;
        any other character is copied. Null when any input is null or the series does not
        exist. Raises FAC_NUMERO_LARGO when the text exceeds 20 characters. */
CREATE PROCEDURE FAC_PresentarNumero (FSE_ID BIGINT, FECHA TIMESTAMP, CONTADOR INTEGER)
RETURNS (NUMERO_FACTURA VARCHAR(20))
AS
DECLARE PREFIJO VARCHAR(10);
DECLARE SERIE VARCHAR(10);
DECLARE DIGITOS INTEGER;
DECLARE FORMATO VARCHAR(20);
DECLARE FECHA_TXT VARCHAR(80) = '';
DECLARE NUM VARCHAR(20);
DECLARE RESULTADO VARCHAR(200);
DECLARE I INTEGER = 1;
DECLARE L INTEGER;
DECLARE D DATE;
BEGIN
  NUMERO_FACTURA = NULL;
  IF (FSE_ID IS NULL OR FECHA IS NULL OR CONTADOR IS NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  SELECT S.FSE_NUMERACION, S.FSE_SERIE, S.FSE_SERIE_DIGITOS, T.FST_FORMATO_FECHA
    FROM VT_FAC_SERIES S LEFT JOIN VT_FAC_SERIES_TIPOS T ON T.FST_ID = S.FSE_FST_ID
   WHERE S.FSE_ID = :FSE_ID
    INTO :PREFIJO, :SERIE, :DIGITOS, :FORMATO;
  IF (ROW_COUNT = 0) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  D = CAST(FECHA AS DATE);
  FORMATO = COALESCE(FORMATO, '');
  L = CHAR_LENGTH(FORMATO);
  WHILE (I <= L) DO
  BEGIN
    IF (UPPER(SUBSTRING(FORMATO FROM I FOR 4)) = 'YYYY') THEN
    BEGIN
      FECHA_TXT = FECHA_TXT || LPAD(CAST(EXTRACT(YEAR FROM D) AS VARCHAR(4)), 4, '0');
      I = I + 4;
    END
    ELSE IF (UPPER(SUBSTRING(FORMATO FROM I FOR 2)) = 'YY') THEN
    BEGIN
      FECHA_TXT = FECHA_TXT || LPAD(CAST(MOD(EXTRACT(YEAR FROM D), 100) AS VARCHAR(2)), 2, '0');
      I = I + 2;
    END
    ELSE IF (UPPER(SUBSTRING(FORMATO FROM I FOR 2)) = 'MM') THEN
    BEGIN
      FECHA_TXT = FECHA_TXT || LPAD(CAST(EXTRACT(MONTH FROM D) AS VARCHAR(2)), 2, '0');
      I = I + 2;
    END
    ELSE IF (UPPER(SUBSTRING(FORMATO FROM I FOR 2)) = 'DD') THEN
    BEGIN
      FECHA_TXT = FECHA_TXT || LPAD(CAST(EXTRACT(DAY FROM D) AS VARCHAR(2)), 2, '0');
      I = I + 2;
    END
    ELSE
    BEGIN
      FECHA_TXT = FECHA_TXT || SUBSTRING(FORMATO FROM I FOR 1);
      I = I + 1;
    END
  END
  NUM = CAST(CONTADOR AS VARCHAR(20));
  IF (COALESCE(DIGITOS, 0) > CHAR_LENGTH(NUM)) THEN NUM = LPAD(NUM, DIGITOS, '0');
  RESULTADO = COALESCE(PREFIJO, '') || COALESCE(SERIE, '') || FECHA_TXT || NUM;
  IF (CHAR_LENGTH(RESULTADO) > 20) THEN EXCEPTION FAC_NUMERO_LARGO;
  NUMERO_FACTURA = RESULTADO;
  SUSPEND;
END^

/* The series an invoice without one is numbered in.
   In:  CLI_ID  the customer invoiced (null or 0: none); IMPORTE_TOTAL  the invoice total.
   Out: FSE_ID, null when the settings name none.
   When VAT follows the customer's billing type (CFG_FACTURAR_IVA_X_TIPO_CLIENT = 1), the
   customer's type gives the series (FTP_FSE_ID); a customer without a type, or no
   customer, takes the type of FAC_X_CLI_FSE_ID_VTA_CLI_CORP, _CLIENTE or _DIRECTA.
   Otherwise, or when that gives no series: with a customer CFG_FSE_ID_FACTURACION for a
   total of 0 or more and CFG_FSE_ID_ABONOS below 0; without one CFG_FSE_ID_VENTAS_DIRECTAS
   whatever the sign. */
CREATE PROCEDURE FAC_ElegirSerie (CLI_ID BIGINT, IMPORTE_TOTAL NUMERIC(15,2))
RETURNS (FSE_ID BIGINT)
AS
DECLARE POR_TIPO SMALLINT;
DECLARE FTP_ID BIGINT;
DECLARE CORPORATIVO SMALLINT = 0;
DECLARE TIPO_CORP BIGINT;
DECLARE TIPO_CLIENTE BIGINT;
DECLARE TIPO_DIRECTA BIGINT;
DECLARE S_FACTURACION BIGINT;
DECLARE S_ABONOS BIGINT;
DECLARE S_DIRECTAS BIGINT;
BEGIN
  FSE_ID = NULL;
  SELECT FIRST 1 CFG_FACTURAR_IVA_X_TIPO_CLIENT, FAC_X_CLI_FSE_ID_VTA_CLI_CORP, FAC_X_CLI_FSE_ID_VTA_CLIENTE,
         FAC_X_CLI_FSE_ID_VTA_DIRECTA, CFG_FSE_ID_FACTURACION, CFG_FSE_ID_ABONOS, CFG_FSE_ID_VENTAS_DIRECTAS
    FROM AX_CONFIG
    INTO :POR_TIPO, :TIPO_CORP, :TIPO_CLIENTE, :TIPO_DIRECTA, :S_FACTURACION, :S_ABONOS, :S_DIRECTAS;
  IF (CLI_ID = 0) THEN CLI_ID = NULL;
  IF (POR_TIPO = 1) THEN
  BEGIN
    IF (CLI_ID IS NOT NULL) THEN
      SELECT T.FTP_ID, COALESCE(C.CLI_CC_CLIENTE_CORPORATIVO, 0)
        FROM CL_CLIENTES C LEFT JOIN AX_TIPO_FACTURACION T ON T.FTP_ID = C.CLI_FACTURACION_TIPO_FTP_ID
       WHERE C.ID = :CLI_ID
        INTO :FTP_ID, :CORPORATIVO;
    IF (FTP_ID IS NULL) THEN
      FTP_ID = CASE WHEN CLI_ID IS NULL THEN TIPO_DIRECTA WHEN CORPORATIVO = 1 THEN TIPO_CORP ELSE TIPO_CLIENTE END;
    SELECT FTP_FSE_ID FROM AX_TIPO_FACTURACION WHERE FTP_ID = :FTP_ID INTO :FSE_ID;
  END
  IF (COALESCE(FSE_ID, 0) = 0) THEN
    FSE_ID = CASE WHEN CLI_ID IS NULL THEN S_DIRECTAS
                  WHEN COALESCE(IMPORTE_TOTAL, 0) >= 0 THEN S_FACTURACION
                  ELSE S_ABONOS END;
  IF (FSE_ID = 0) THEN FSE_ID = NULL;
  SUSPEND;
END^

/* The invoice numbers and dates of a sale, as its header shows them (VTA_FAC_NUMERO,
   VTA_FAC_FECHA): every numbered invoice holding a line of the sale, by date then number,
   separated by ", "; empty when there is none. */
CREATE PROCEDURE VTA_TextosFactura (VTA_ID BIGINT)
AS
DECLARE NUMEROS VARCHAR(2000) = '';
DECLARE FECHAS VARCHAR(2000) = '';
DECLARE NUMERO VARCHAR(20);
DECLARE FECHA DATE;
BEGIN
  /* Driven by the sale's lines, never by the invoices: this runs while the series is held,
     and its cost must not grow with the invoices numbered. The outer joins keep that order
     whatever the statistics (on those of a new file the server would read every invoice
     first), and the number's test is kept off the index of FAC_NUMERO. */
  FOR SELECT DISTINCT F.FAC_NUMERO, CAST(F.FAC_FECHA AS DATE)
        FROM VT_PRODUCTOS P
        LEFT JOIN VT_FAC_LINEA L ON L.FLI_VPR_ID = P.ID_LINEA
        LEFT JOIN VT_FACTURA F ON F.FAC_ID = L.FLI_FAC_ID
       WHERE P.VPR_VTA_ID = :VTA_ID AND F.FAC_NUMERO || '' IS NOT NULL
       ORDER BY 2, 1
        INTO :NUMERO, :FECHA
  DO
  BEGIN
    IF (NUMEROS <> '') THEN
    BEGIN
      NUMEROS = NUMEROS || ', ';
      FECHAS = FECHAS || ', ';
    END
    NUMEROS = NUMEROS || NUMERO;
    FECHAS = FECHAS || LPAD(CAST(EXTRACT(DAY FROM FECHA) AS VARCHAR(2)), 2, '0') || '/' ||
             LPAD(CAST(EXTRACT(MONTH FROM FECHA) AS VARCHAR(2)), 2, '0') || '/' || CAST(EXTRACT(YEAR FROM FECHA) AS VARCHAR(4));
  END
  UPDATE VT_VENTAS
     SET VTA_FAC_NUMERO = NULLIF(SUBSTRING(:NUMEROS FROM 1 FOR 100), ''),
         VTA_FAC_FECHA = NULLIF(SUBSTRING(:FECHAS FROM 1 FOR 100), '')
   WHERE ID = :VTA_ID
     AND (VTA_FAC_NUMERO IS DISTINCT FROM NULLIF(SUBSTRING(:NUMEROS FROM 1 FOR 100), '')
          OR VTA_FAC_FECHA IS DISTINCT FROM NULLIF(SUBSTRING(:FECHAS FROM 1 FOR 100), ''));
END^

/* FAC_AsignarNumero: numbers an invoice in its series, in the caller's transaction.
   In:  FAC_ID.
   Out: CONTADOR, NUMERO, FECHA as written to FAC_NUMERO_CONTADOR, FAC_NUMERO, FAC_FECHA.
   An invoice already numbered keeps its number (a repeated call is harmless). Without a
   series it takes the one of FAC_ElegirSerie (FAC_SIN_SERIE when there is none); without a
   date, today. The counter of the series and period of the date gives the next number,
   passing over numbers typed by hand; the date moves forward to that of the last number
   the counter gave (or of a typed one passed over), so dates never go down as numbers go
   up. A number typed by hand into a gap is not checked against its neighbours' dates.
   The sales of its lines get the number and date. Raises FAC_NUMERACION_OCUPADA when another
   workstation numbered in the series meanwhile (roll back and run again),
   FAC_NUMERO_REPETIDO when the text is already another invoice's, FAC_NO_EXISTE. */
CREATE PROCEDURE FAC_AsignarNumero (FAC_ID BIGINT)
RETURNS (CONTADOR INTEGER, NUMERO VARCHAR(20), FECHA TIMESTAMP)
AS
DECLARE FSE_ID BIGINT;
DECLARE CLI_ID BIGINT;
DECLARE TOTAL NUMERIC(15,2);
DECLARE PERIODO INTEGER;
DECLARE DESDE TIMESTAMP;
DECLARE HASTA TIMESTAMP;
DECLARE ULTIMO INTEGER;
DECLARE ULTIMA TIMESTAMP;
DECLARE OCUPADA TIMESTAMP;
DECLARE VTA_ID BIGINT;
BEGIN
  SELECT FAC_NUMERO_FSE_ID, FAC_FECHA, FAC_NUMERO_CONTADOR, FAC_NUMERO, FAC_CLI_ID, FAC_IMPORTE_TOTAL
    FROM VT_FACTURA WHERE FAC_ID = :FAC_ID
    INTO :FSE_ID, :FECHA, :CONTADOR, :NUMERO, :CLI_ID, :TOTAL;
  IF (ROW_COUNT = 0) THEN EXCEPTION FAC_NO_EXISTE;
  IF (COALESCE(CONTADOR, 0) > 0 AND NUMERO IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  IF (COALESCE(FSE_ID, 0) = 0) THEN
    SELECT FSE_ID FROM FAC_ElegirSerie(:CLI_ID, :TOTAL) INTO :FSE_ID;
  IF (FSE_ID IS NULL) THEN EXCEPTION FAC_SIN_SERIE;
  IF (FECHA IS NULL) THEN FECHA = CAST(CURRENT_DATE AS TIMESTAMP);
  SELECT PERIODO, DESDE, HASTA FROM FAC_Periodo(:FSE_ID, :FECHA) INTO :PERIODO, :DESDE, :HASTA;

  /* Take and advance the counter row first: it is the lock between workstations. One
     update in the usual case; a second only when typed numbers are passed over. */
  BEGIN
    UPDATE VT_FAC_CONTADORES
       SET FCO_CONTADOR = FCO_CONTADOR + 1, FCO_FECHA = MAXVALUE(COALESCE(FCO_FECHA, :FECHA), :FECHA)
     WHERE FCO_FSE_ID = :FSE_ID AND FCO_PERIODO = :PERIODO
    RETURNING FCO_CONTADOR, FCO_FECHA INTO :ULTIMO, :ULTIMA;
    IF (ROW_COUNT = 0) THEN
    BEGIN
      ULTIMO = 1;
      ULTIMA = FECHA;
      INSERT INTO VT_FAC_CONTADORES (FCO_FSE_ID, FCO_PERIODO, FCO_CONTADOR, FCO_FECHA)
      VALUES (:FSE_ID, :PERIODO, 1, :FECHA);
    END
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict, GDSCODE unique_key_violation, GDSCODE no_dup DO
      EXCEPTION FAC_NUMERACION_OCUPADA;
  END

  CONTADOR = ULTIMO;
  OCUPADA = NULL;
  /* The date range stays off the date index: the series and counter find the row. */
  SELECT MAX(FAC_FECHA) FROM VT_FACTURA
   WHERE FAC_NUMERO_FSE_ID = :FSE_ID AND FAC_NUMERO_CONTADOR = :CONTADOR
     AND FAC_FECHA + 0 >= :DESDE AND FAC_FECHA + 0 < :HASTA AND FAC_ID <> :FAC_ID
    INTO :OCUPADA;
  WHILE (OCUPADA IS NOT NULL) DO
  BEGIN
    IF (ULTIMA IS NULL OR OCUPADA > ULTIMA) THEN ULTIMA = OCUPADA;
    CONTADOR = CONTADOR + 1;
    OCUPADA = NULL;
    SELECT MAX(FAC_FECHA) FROM VT_FACTURA
     WHERE FAC_NUMERO_FSE_ID = :FSE_ID AND FAC_NUMERO_CONTADOR = :CONTADOR
       AND FAC_FECHA + 0 >= :DESDE AND FAC_FECHA + 0 < :HASTA AND FAC_ID <> :FAC_ID
      INTO :OCUPADA;
  END
  IF (ULTIMA > FECHA) THEN FECHA = ULTIMA;

  SELECT NUMERO_FACTURA FROM FAC_PresentarNumero(:FSE_ID, :FECHA, :CONTADOR) INTO :NUMERO;
  IF (EXISTS (SELECT 1 FROM VT_FACTURA WHERE FAC_NUMERO = :NUMERO AND FAC_ID <> :FAC_ID)) THEN
    EXCEPTION FAC_NUMERO_REPETIDO;

  BEGIN
    UPDATE VT_FACTURA
       SET FAC_NUMERO_FSE_ID = :FSE_ID, FAC_FECHA = :FECHA, FAC_NUMERO_CONTADOR = :CONTADOR, FAC_NUMERO = :NUMERO
     WHERE FAC_ID = :FAC_ID;
    IF (CONTADOR <> ULTIMO OR FECHA IS DISTINCT FROM ULTIMA) THEN
      UPDATE VT_FAC_CONTADORES SET FCO_CONTADOR = :CONTADOR, FCO_FECHA = :FECHA
       WHERE FCO_FSE_ID = :FSE_ID AND FCO_PERIODO = :PERIODO;
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict, GDSCODE unique_key_violation, GDSCODE no_dup DO
      EXCEPTION FAC_NUMERACION_OCUPADA;
  END

  /* Driven by the invoice's lines (the outer join keeps that order), never by every sale line. */
  FOR SELECT DISTINCT P.VPR_VTA_ID FROM VT_FAC_LINEA L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID
       WHERE L.FLI_FAC_ID = :FAC_ID AND P.ID_LINEA IS NOT NULL INTO :VTA_ID
  DO
    EXECUTE PROCEDURE VTA_TextosFactura(:VTA_ID);
  SUSPEND;
END^

/* Only the last number of a series may go: the counter steps back to the number before,
   so no gap is left. Any other numbered invoice stays; a credit note (FAC_Abonar) undoes
   it. Unnumbered invoices are deleted freely. */
CREATE TRIGGER VT_FACTURA_BORRAR FOR VT_FACTURA ACTIVE BEFORE DELETE POSITION 0
AS
DECLARE PERIODO INTEGER;
DECLARE DESDE TIMESTAMP;
DECLARE HASTA TIMESTAMP;
DECLARE ANTERIOR INTEGER;
DECLARE FECHA_ANTERIOR TIMESTAMP;
BEGIN
  IF (COALESCE(OLD.FAC_NUMERO_CONTADOR, 0) = 0 OR OLD.FAC_NUMERO_FSE_ID IS NULL OR OLD.FAC_FECHA IS NULL) THEN EXIT;
  SELECT PERIODO, DESDE, HASTA FROM FAC_Periodo(OLD.FAC_NUMERO_FSE_ID, OLD.FAC_FECHA) INTO :PERIODO, :DESDE, :HASTA;
  BEGIN
    UPDATE VT_FAC_CONTADORES SET FCO_CONTADOR = FCO_CONTADOR
     WHERE FCO_FSE_ID = OLD.FAC_NUMERO_FSE_ID AND FCO_PERIODO = :PERIODO;
    WHEN GDSCODE update_conflict, GDSCODE deadlock, GDSCODE lock_conflict DO
      EXCEPTION FAC_NUMERACION_OCUPADA;
  END
  IF (EXISTS (SELECT 1 FROM VT_FACTURA
               WHERE FAC_NUMERO_FSE_ID = OLD.FAC_NUMERO_FSE_ID AND FAC_FECHA + 0 >= :DESDE AND FAC_FECHA + 0 < :HASTA
                 AND FAC_NUMERO_CONTADOR > OLD.FAC_NUMERO_CONTADOR)
      OR EXISTS (SELECT 1 FROM VT_FAC_CONTADORES
                  WHERE FCO_FSE_ID = OLD.FAC_NUMERO_FSE_ID AND FCO_PERIODO = :PERIODO
                    AND FCO_CONTADOR > OLD.FAC_NUMERO_CONTADOR)) THEN
    EXCEPTION FAC_BORRAR_NUMERADA;
  SELECT COALESCE(MAX(FAC_NUMERO_CONTADOR), 0), MAX(FAC_FECHA) FROM VT_FACTURA
   WHERE FAC_NUMERO_FSE_ID = OLD.FAC_NUMERO_FSE_ID AND FAC_FECHA + 0 >= :DESDE AND FAC_FECHA + 0 < :HASTA
     AND FAC_ID <> OLD.FAC_ID AND FAC_NUMERO_CONTADOR IS NOT NULL
    INTO :ANTERIOR, :FECHA_ANTERIOR;
  UPDATE VT_FAC_CONTADORES SET FCO_CONTADOR = :ANTERIOR, FCO_FECHA = :FECHA_ANTERIOR
   WHERE FCO_FSE_ID = OLD.FAC_NUMERO_FSE_ID AND FCO_PERIODO = :PERIODO;
END^

/* A sale line that leaves an invoice (also with the whole invoice) leaves the sale's
   invoice texts right. */
CREATE TRIGGER VT_FAC_LINEA_TEXTOS FOR VT_FAC_LINEA ACTIVE AFTER DELETE POSITION 0
AS
DECLARE VTA_ID BIGINT;
BEGIN
  IF (OLD.FLI_VPR_ID IS NULL) THEN EXIT;
  SELECT VPR_VTA_ID FROM VT_PRODUCTOS WHERE ID_LINEA = OLD.FLI_VPR_ID INTO :VTA_ID;
  IF (VTA_ID IS NOT NULL) THEN EXECUTE PROCEDURE VTA_TextosFactura(:VTA_ID);
END^

/* N / D rounded once to a whole number with halves to even (D not 0). */
CREATE FUNCTION FAC_DivPar (N BIGINT, D BIGINT) RETURNS BIGINT
AS
DECLARE Q BIGINT;
DECLARE R BIGINT;
DECLARE S INTEGER;
BEGIN
  IF (N IS NULL OR D IS NULL OR D = 0) THEN RETURN NULL;
  S = SIGN(N) * SIGN(D);
  N = ABS(N);
  D = ABS(D);
  Q = N / D;
  R = N - Q * D;
  IF (2 * R > D OR (2 * R = D AND MOD(Q, 2) = 1)) THEN Q = Q + 1;
  RETURN S * Q;
END^

/* "VTA_LineasAFacturar": the lines of a sale not yet in any invoice, as invoice lines.
   In:  VTA_ID.
   Out: one row per such line (by ID_LINEA): VPR_ID; CONCEPTO (the generic name when the
        sale asks for generic descriptions, the optician's description cut to 100 when it
        asks for those, else the line name); UNIDADES, IVA, REC_EQ, PVP_CON_IMPUESTOS (the
        line price); IMPORTE_TOTAL, IMPORTE_BASE, IMPORTE_IVA = total - base, IMPORTE_DTO =
        units x price - total, and DTO, the discount that gives that total by the line
        formula (units x price x (100 - DTO) / 100 rounded once to cents, halves to even);
        PVP_BASE = price without VAT in cents; and the sale's VTA_FECHA, VTA_CONCEPTO, CLI_ID
        and CLI_NOMBRE_COMPLETO. Lines of a cancelled sale or not sold (VPR_VENTA = 0) are
        left out.
   Without a sale discount each line bills its own figures. With one, the sale's lines share
   what the sale charges, as the sales window works it (Ventas::DesglosarVenta):
     - the sale total is (100 - VTA_DTO) x the sum of the line totals / 100, rounded once;
     - a line's share is its total x (100 - VTA_DTO) / 100 to the cent below, and the cents
       the shares miss go one each to the lines with the largest fraction left (the lowest
       ID_LINEA on a tie), so the invoice adds up to the sale;
     - the base is share x 100 / (IVA + 100) to the cent, and the sale's base is their sum;
     - DTO is the line's discount combined with the sale's, 100 - (100 - VPR_DTO) x
       (100 - VTA_DTO) / 100 to six decimals, when it gives the share, else the six-decimal
       discount nearest to 100 - share x 100 / (units x price) that gives it.
   Amounts are worked in whole cents and 1/10000 or millionths of a percent point. */
CREATE PROCEDURE VTA_LineasAFacturar (VTA_ID BIGINT)
RETURNS (VPR_ID BIGINT, CONCEPTO VARCHAR(100), UNIDADES INTEGER, IVA NUMERIC(15,2), REC_EQ NUMERIC(15,2),
         PVP_CON_IMPUESTOS NUMERIC(15,2), PVP_BASE NUMERIC(15,2), DTO NUMERIC(15,6), IMPORTE_BASE NUMERIC(15,2),
         IMPORTE_IVA NUMERIC(15,2), IMPORTE_TOTAL NUMERIC(15,2), IMPORTE_DTO NUMERIC(15,2),
         VTA_FECHA DATE, VTA_CONCEPTO VARCHAR(50), CLI_ID BIGINT, CLI_NOMBRE_COMPLETO VARCHAR(151))
AS
DECLARE GENERICA SMALLINT;
DECLARE OPTICO SMALLINT;
DECLARE NOMBRE VARCHAR(100);
DECLARE GENERICO VARCHAR(100);
DECLARE DESCRIPCION VARCHAR(100);
DECLARE DTO_VENTA BIGINT;     /* 1/10000 of a point: 100 % is 1000000 */
DECLARE FACTOR BIGINT;        /* 1000000 - DTO_VENTA */
DECLARE DTO_LINEA BIGINT;
DECLARE TOTAL_LINEA BIGINT;   /* the line's own total, in cents */
DECLARE N BIGINT;
DECLARE RESTO BIGINT;
DECLARE FALTAN BIGINT;
DECLARE ANTES BIGINT;
DECLARE CENTIMOS BIGINT;
DECLARE PVP_C BIGINT;
DECLARE M BIGINT;             /* DTO in millionths of a point: 100 % is 10^8 */
DECLARE BRUTO BIGINT;
DECLARE PASO INTEGER;
DECLARE PRUEBA BIGINT;
BEGIN
  SELECT COALESCE(CAST(VTA_DTO * 10000 AS BIGINT), 0) FROM VT_VENTAS WHERE ID = :VTA_ID INTO :DTO_VENTA;
  FACTOR = 1000000 - COALESCE(DTO_VENTA, 0);
  IF (DTO_VENTA <> 0) THEN
  BEGIN
    /* The cents the shares rounded down miss of the sale total: sum(N) = 10^6 x sum(floor) + sum(remainders). */
    SELECT COALESCE(SUM(CAST(COALESCE(X.VPR_IMPORTE_TOTAL, 0) * 100 AS BIGINT)), 0) * :FACTOR,
           COALESCE(SUM(MOD(MOD(CAST(COALESCE(X.VPR_IMPORTE_TOTAL, 0) * 100 AS BIGINT) * :FACTOR, 1000000) + 1000000, 1000000)), 0)
      FROM VT_PRODUCTOS X WHERE X.VPR_VTA_ID = :VTA_ID
      INTO :N, :RESTO;
    FALTAN = FAC_DivPar(N, 1000000) - (N - RESTO) / 1000000;
  END
  FOR SELECT V.VTA_DESC_GENERICA, V.VTA_DESC_OPTICO, V.VTA_FECHA, V.VTA_CONCEPTO, V.VTA_CLI_ID, C.CLI_NOMBRE_COMPLETO,
             P.ID_LINEA, P.VPR_NOMBRE, P.VPR_NOMBRE_GENERICO, SUBSTRING(P.VPR_DESCRIPCION FROM 1 FOR 100),
             COALESCE(P.VPR_UNIDADES, 0), COALESCE(P.VPR_IVA, 0), COALESCE(P.VPR_REC_EQ, 0), COALESCE(P.VPR_PVP, 0),
             COALESCE(P.VPR_DTO, 0), CAST(COALESCE(P.VPR_DTO, 0) * 10000 AS BIGINT),
             CAST(COALESCE(P.VPR_IMPORTE_TOTAL, 0) * 100 AS BIGINT)
        FROM VT_VENTAS V
        JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID
        LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID
       WHERE V.ID = :VTA_ID AND V.VTA_ANULADA = 0 AND P.VPR_VENTA = 1
         AND NOT EXISTS (SELECT 1 FROM VT_FAC_LINEA L WHERE L.FLI_VPR_ID = P.ID_LINEA)
       ORDER BY P.ID_LINEA
        INTO :GENERICA, :OPTICO, :VTA_FECHA, :VTA_CONCEPTO, :CLI_ID, :CLI_NOMBRE_COMPLETO,
             :VPR_ID, :NOMBRE, :GENERICO, :DESCRIPCION,
             :UNIDADES, :IVA, :REC_EQ, :PVP_CON_IMPUESTOS, :DTO, :DTO_LINEA, :TOTAL_LINEA
  DO
  BEGIN
    PVP_C = CAST(PVP_CON_IMPUESTOS * 100 AS BIGINT);
    IF (DTO_VENTA = 0) THEN
    BEGIN
      M = DTO_LINEA * 100;
      CENTIMOS = FAC_DivPar(UNIDADES * PVP_C * (100000000 - M), 100000000);
    END
    ELSE
    BEGIN
      /* The share: rounded down, plus a cent when the line is among the FALTAN lines with the
         largest remainders. */
      N = TOTAL_LINEA * FACTOR;
      RESTO = MOD(MOD(N, 1000000) + 1000000, 1000000);
      CENTIMOS = (N - RESTO) / 1000000;
      SELECT COUNT(*) FROM VT_PRODUCTOS X
       WHERE X.VPR_VTA_ID = :VTA_ID
         AND (MOD(MOD(CAST(COALESCE(X.VPR_IMPORTE_TOTAL, 0) * 100 AS BIGINT) * :FACTOR, 1000000) + 1000000, 1000000) > :RESTO
              OR (MOD(MOD(CAST(COALESCE(X.VPR_IMPORTE_TOTAL, 0) * 100 AS BIGINT) * :FACTOR, 1000000) + 1000000, 1000000) = :RESTO
                  AND X.ID_LINEA < :VPR_ID))
        INTO :ANTES;
      IF (ANTES < FALTAN) THEN CENTIMOS = CENTIMOS + 1;
      /* The discount that gives the share. */
      M = 100000000 - FAC_DivPar((1000000 - DTO_LINEA) * FACTOR, 10000);
      IF (FAC_DivPar(UNIDADES * PVP_C * (100000000 - M), 100000000) <> CENTIMOS) THEN
      BEGIN
        BRUTO = UNIDADES * PVP_C;
        IF (BRUTO <> 0) THEN
        BEGIN
          PRUEBA = 100000000 - FAC_DivPar(CENTIMOS * 100000000, BRUTO);
          PASO = 0;
          WHILE (PASO < 5) DO
          BEGIN
            N = PRUEBA + CASE PASO WHEN 0 THEN 0 WHEN 1 THEN 1 WHEN 2 THEN -1 WHEN 3 THEN 2 ELSE -2 END;
            IF (FAC_DivPar(UNIDADES * PVP_C * (100000000 - N), 100000000) = CENTIMOS) THEN
            BEGIN
              M = N;
              LEAVE;
            END
            PASO = PASO + 1;
          END
        END
      END
    END
    DTO = CAST(M AS NUMERIC(18,6)) / 1000000;
    IMPORTE_TOTAL = CENTIMOS / 100.00;
    IMPORTE_BASE = CASE WHEN IVA = -100 THEN IMPORTE_TOTAL
                        ELSE FAC_DivCentimos(CENTIMOS * 10000, CAST((IVA + 100) * 100 AS BIGINT)) END;
    CONCEPTO = CASE WHEN OPTICO = 1 AND COALESCE(DESCRIPCION, '') <> '' THEN DESCRIPCION
                    WHEN GENERICA = 1 AND COALESCE(GENERICO, '') <> '' THEN GENERICO
                    ELSE NOMBRE END;
    IMPORTE_IVA = IMPORTE_TOTAL - IMPORTE_BASE;
    IMPORTE_DTO = UNIDADES * PVP_CON_IMPUESTOS - IMPORTE_TOTAL;
    PVP_BASE = CASE WHEN IVA = -100 THEN PVP_CON_IMPUESTOS
                    ELSE FAC_DivCentimos(PVP_C * 10000, CAST((IVA + 100) * 100 AS BIGINT)) END;
    SUSPEND;
  END
END^

/* "VTA_Facturar": the invoice of a sale, numbered, in the caller's transaction.
   In:  VTA_ID; FSE_ID the series (null: FAC_ElegirSerie for the sale's customer and the
        total); FECHA the invoice date (null: the sale's date).
   Out: FAC_ID of the new invoice.
   The invoice takes the sale's shop, employee, concept and customer (with the customer's
   invoicing data, the company name for a corporate customer) and one line per line of
   VTA_LineasAFacturar; its totals are the lines' sums. Then FAC_AsignarNumero numbers it,
   which may move the date forward to keep the series correlative. Raises
   VTA_NADA_QUE_FACTURAR when no line is left to invoice, and what FAC_AsignarNumero
   raises. */
CREATE PROCEDURE "VTA_Facturar" (VTA_ID BIGINT, FSE_ID BIGINT, FECHA TIMESTAMP)
RETURNS (FAC_ID BIGINT)
AS
DECLARE EMP_ID BIGINT;
DECLARE EPL_ID BIGINT;
DECLARE CLI_ID BIGINT;
DECLARE CONCEPTO VARCHAR(50);
DECLARE FECHA_VENTA DATE;
DECLARE MULTIPLICADOR INTEGER;
DECLARE SITIO INTEGER;
DECLARE VPR_ID BIGINT;
DECLARE L_CONCEPTO VARCHAR(100);
DECLARE UNIDADES INTEGER;
DECLARE IVA NUMERIC(15,2);
DECLARE REC_EQ NUMERIC(15,2);
DECLARE PVP NUMERIC(15,2);
DECLARE PVP_BASE NUMERIC(15,2);
DECLARE DTO NUMERIC(15,6);
DECLARE BASE NUMERIC(15,2);
DECLARE CUOTA NUMERIC(15,2);
DECLARE TOTAL NUMERIC(15,2);
DECLARE IMPORTE_DTO NUMERIC(15,2);
DECLARE S_TOTAL NUMERIC(15,2) = 0;
DECLARE S_BASE NUMERIC(15,2) = 0;
DECLARE S_DTO NUMERIC(15,2) = 0;
DECLARE LINEAS INTEGER = 0;
DECLARE C INTEGER;
DECLARE N VARCHAR(20);
DECLARE F TIMESTAMP;
BEGIN
  SELECT ID_EMPRESA, VTA_EPL_ID, NULLIF(VTA_CLI_ID, 0), VTA_CONCEPTO, VTA_FECHA
    FROM VT_VENTAS WHERE ID = :VTA_ID
    INTO :EMP_ID, :EPL_ID, :CLI_ID, :CONCEPTO, :FECHA_VENTA;
  IF (NOT EXISTS (SELECT 1 FROM VTA_LineasAFacturar(:VTA_ID))) THEN EXCEPTION VTA_NADA_QUE_FACTURAR;
  SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULTIPLICADOR, :SITIO;
  FAC_ID = GEN_ID(VT_FACTURA_GEN, 1) * MULTIPLICADOR + SITIO;
  IF (FECHA IS NULL) THEN FECHA = COALESCE(CAST(FECHA_VENTA AS TIMESTAMP), CAST(CURRENT_DATE AS TIMESTAMP));

  INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_CONCEPTO, FAC_FECHA, FAC_EPL_ID, FAC_CERRADA,
                          FAC_NOMBRE, FAC_NIF, FAC_DIRECCION, FAC_POBLACION, FAC_PROVINCIA, FAC_CP)
  SELECT :FAC_ID, :EMP_ID, :CLI_ID, :CONCEPTO, :FECHA, :EPL_ID, 0,
         SUBSTRING(CASE WHEN C.CLI_CC_CLIENTE_CORPORATIVO = 1 THEN C.CLI_CC_RAZON_SOCIAL ELSE C.CLI_NOMBRE_COMPLETO END FROM 1 FOR 100),
         C.CLI_NIF, C.CLI_DIRECCION, SUBSTRING(C.CLI_POBLACION FROM 1 FOR 50), C.CLI_PROVINCIA, C.CLI_CP
    FROM RDB$DATABASE LEFT JOIN CL_CLIENTES C ON C.ID = :CLI_ID;

  FOR SELECT VPR_ID, CONCEPTO, UNIDADES, IVA, REC_EQ, PVP_CON_IMPUESTOS, PVP_BASE, DTO, IMPORTE_BASE, IMPORTE_IVA,
             IMPORTE_TOTAL, IMPORTE_DTO
        FROM VTA_LineasAFacturar(:VTA_ID)
        INTO :VPR_ID, :L_CONCEPTO, :UNIDADES, :IVA, :REC_EQ, :PVP, :PVP_BASE, :DTO, :BASE, :CUOTA, :TOTAL, :IMPORTE_DTO
  DO
  BEGIN
    INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_PVP_CON_IMPUESTOS,
                              FLI_PVP_BASE, FLI_DTO, FLI_IMPORTE_DTO, FLI_IMPORTE_BASE, FLI_IVA, FLI_REC_EQ,
                              FLI_IMPORTE_IVA, FLI_IMPORTE_TOTAL)
    VALUES (GEN_ID(VT_FAC_LINEA_GEN, 1) * 100 + :SITIO, :FAC_ID, :VPR_ID, :L_CONCEPTO, :UNIDADES, :PVP,
            :PVP_BASE, :DTO, :IMPORTE_DTO, :BASE, :IVA, :REC_EQ, :CUOTA, :TOTAL);
    S_TOTAL = S_TOTAL + TOTAL;
    S_BASE = S_BASE + BASE;
    S_DTO = S_DTO + IMPORTE_DTO;
  END

  IF (COALESCE(FSE_ID, 0) = 0) THEN
    SELECT FSE_ID FROM FAC_ElegirSerie(:CLI_ID, :S_TOTAL) INTO :FSE_ID;
  UPDATE VT_FACTURA
     SET FAC_NUMERO_FSE_ID = :FSE_ID, FAC_IMPORTE_TOTAL = :S_TOTAL, FAC_IMPORTE_BASE = :S_BASE,
         FAC_IMPORTE_DTO = :S_DTO, FAC_IMPORTE_IVA = :S_TOTAL - :S_BASE
   WHERE FAC_ID = :FAC_ID;
  SELECT CONTADOR, NUMERO, FECHA FROM FAC_AsignarNumero(:FAC_ID) INTO :C, :N, :F;
  SUSPEND;
END^

/* The invoice copied (EMP_ID, EPL_ID: the shop and employee making it): a new open,
   unnumbered invoice dated today with the same customer data, concept, remarks, series and
   lines. The copied lines are free lines (no sale line), so no sale line is invoiced
   twice. Out: FAC_ID_GEN. */
CREATE PROCEDURE FAC_Duplicar (FAC_ID BIGINT, EMP_ID BIGINT, EPL_ID BIGINT)
RETURNS (FAC_ID_GEN BIGINT)
AS
DECLARE MULTIPLICADOR INTEGER;
DECLARE SITIO INTEGER;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM VT_FACTURA WHERE FAC_ID = :FAC_ID)) THEN EXCEPTION FAC_NO_EXISTE;
  SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULTIPLICADOR, :SITIO;
  FAC_ID_GEN = GEN_ID(VT_FACTURA_GEN, 1) * MULTIPLICADOR + SITIO;
  INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_CONCEPTO, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NOMBRE,
                          FAC_NIF, FAC_DIRECCION, FAC_POBLACION, FAC_PROVINCIA, FAC_CP, FAC_IMPORTE_DTO,
                          FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, FAC_IMPORTE_TOTAL, FAC_OBSERVACIONES, FAC_EPL_ID,
                          FAC_CERRADA)
  SELECT :FAC_ID_GEN, :EMP_ID, FAC_CLI_ID, FAC_CONCEPTO, CAST(CURRENT_DATE AS TIMESTAMP), FAC_NUMERO_FSE_ID,
         FAC_NOMBRE, FAC_NIF, FAC_DIRECCION, FAC_POBLACION, FAC_PROVINCIA, FAC_CP, FAC_IMPORTE_DTO,
         FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, FAC_IMPORTE_TOTAL, FAC_OBSERVACIONES, :EPL_ID, 0
    FROM VT_FACTURA WHERE FAC_ID = :FAC_ID;
  INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_PVP_CON_IMPUESTOS,
                            FLI_PVP_BASE, FLI_DTO, FLI_IMPORTE_DTO, FLI_IMPORTE_BASE, FLI_IVA, FLI_REC_EQ,
                            FLI_IMPORTE_IVA, FLI_IMPORTE_TOTAL)
  SELECT GEN_ID(VT_FAC_LINEA_GEN, 1) * 100 + :SITIO, :FAC_ID_GEN, NULL, FLI_CONCEPTO, FLI_UNIDADES,
         FLI_PVP_CON_IMPUESTOS, FLI_PVP_BASE, FLI_DTO, FLI_IMPORTE_DTO, FLI_IMPORTE_BASE, FLI_IVA, FLI_REC_EQ,
         FLI_IMPORTE_IVA, FLI_IMPORTE_TOTAL
    FROM VT_FAC_LINEA WHERE FLI_FAC_ID = :FAC_ID ORDER BY FLI_ID;
  SUSPEND;
END^

/* The credit note of a numbered invoice (EMP_ID, EPL_ID as above): a new open, unnumbered
   invoice dated today for the same customer, concept "Abono Factura nº " + the number, and
   each line with its units and amounts negated (free lines, as in a copy). It has no
   series, so numbering takes the credit series by its negative total (or the customer
   type's series). FAC_ABONO_SIN_NUMERO for an unnumbered invoice, which is simply edited
   or deleted. Out: FAC_ID_GEN. */
CREATE PROCEDURE FAC_Abonar (FAC_ID BIGINT, EMP_ID BIGINT, EPL_ID BIGINT)
RETURNS (FAC_ID_GEN BIGINT)
AS
DECLARE MULTIPLICADOR INTEGER;
DECLARE SITIO INTEGER;
DECLARE NUMERO VARCHAR(20);
BEGIN
  SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = :FAC_ID INTO :NUMERO;
  IF (ROW_COUNT = 0) THEN EXCEPTION FAC_NO_EXISTE;
  IF (NUMERO IS NULL) THEN EXCEPTION FAC_ABONO_SIN_NUMERO;
  SELECT FIRST 1 CFG_MAX_UBICACIONS, CFG_RUB_ID FROM AX_CONFIG INTO :MULTIPLICADOR, :SITIO;
  FAC_ID_GEN = GEN_ID(VT_FACTURA_GEN, 1) * MULTIPLICADOR + SITIO;
  INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_CONCEPTO, FAC_FECHA, FAC_NOMBRE, FAC_NIF,
                          FAC_DIRECCION, FAC_POBLACION, FAC_PROVINCIA, FAC_CP, FAC_IMPORTE_DTO, FAC_IMPORTE_BASE,
                          FAC_IMPORTE_IVA, FAC_IMPORTE_TOTAL, FAC_EPL_ID, FAC_CERRADA)
  SELECT :FAC_ID_GEN, :EMP_ID, FAC_CLI_ID, SUBSTRING('Abono Factura nº ' || :NUMERO FROM 1 FOR 100),
         CAST(CURRENT_DATE AS TIMESTAMP), FAC_NOMBRE, FAC_NIF, FAC_DIRECCION, FAC_POBLACION, FAC_PROVINCIA, FAC_CP,
         -FAC_IMPORTE_DTO, -FAC_IMPORTE_BASE, -FAC_IMPORTE_IVA, -FAC_IMPORTE_TOTAL, :EPL_ID, 0
    FROM VT_FACTURA WHERE FAC_ID = :FAC_ID;
  INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_PVP_CON_IMPUESTOS,
                            FLI_PVP_BASE, FLI_DTO, FLI_IMPORTE_DTO, FLI_IMPORTE_BASE, FLI_IVA, FLI_REC_EQ,
                            FLI_IMPORTE_IVA, FLI_IMPORTE_TOTAL)
  SELECT GEN_ID(VT_FAC_LINEA_GEN, 1) * 100 + :SITIO, :FAC_ID_GEN, NULL, FLI_CONCEPTO, -FLI_UNIDADES,
         FLI_PVP_CON_IMPUESTOS, FLI_PVP_BASE, FLI_DTO, -FLI_IMPORTE_DTO, -FLI_IMPORTE_BASE, FLI_IVA, FLI_REC_EQ,
         -FLI_IMPORTE_IVA, -FLI_IMPORTE_TOTAL
    FROM VT_FAC_LINEA WHERE FLI_FAC_ID = :FAC_ID ORDER BY FLI_ID;
  SUSPEND;
END^

/* "FAC_PagosEnVenta": what was paid on the sales of an invoice, and the part of it that
   falls on this invoice.
   In:  FAC_ID.
   Out: one row per payment of each sale with lines in the invoice (VPA_ID, VTA_ID), and
        one with VPA_ID = 0 for the sale's amount on account when it is not 0; by sale and
        payment. IMPORTE_SOBRE_FACTURA: the whole amount when every line of the sale is in
        this invoice, otherwise the amount times the total of the sale's lines in the
        invoice over the total of all the sale's lines, in cents with halves to even (0
        when the sale's lines add up to 0). */
CREATE PROCEDURE FAC_PagosEnVenta (FAC_ID BIGINT)
RETURNS (VPA_ID BIGINT, VTA_ID BIGINT, IMPORTE_SOBRE_FACTURA NUMERIC(15,2))
AS
DECLARE PARTE NUMERIC(15,2);
DECLARE PROPIAS INTEGER;
DECLARE TOTAL NUMERIC(15,2);
DECLARE LINEAS INTEGER;
DECLARE IMPORTE NUMERIC(15,2);
DECLARE A_CUENTA NUMERIC(15,2);
BEGIN
  /* Driven by the invoice's lines: the outer join keeps that order whatever the statistics
     (on those of a new file the server would walk every sale line). This runs at every write
     of an invoice. */
  FOR SELECT P.VPR_VTA_ID, COALESCE(SUM(L.FLI_IMPORTE_TOTAL), 0), COUNT(DISTINCT P.ID_LINEA)
        FROM VT_FAC_LINEA L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID
       WHERE L.FLI_FAC_ID = :FAC_ID AND P.ID_LINEA IS NOT NULL
       GROUP BY P.VPR_VTA_ID
       ORDER BY P.VPR_VTA_ID
        INTO :VTA_ID, :PARTE, :PROPIAS
  DO
  BEGIN
    SELECT COALESCE(SUM(VPR_IMPORTE_TOTAL), 0), COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = :VTA_ID
      INTO :TOTAL, :LINEAS;
    SELECT COALESCE(VTA_A_CTA_IMPORTE, 0) FROM VT_VENTAS WHERE ID = :VTA_ID INTO :A_CUENTA;
    FOR SELECT 0, :A_CUENTA FROM RDB$DATABASE WHERE :A_CUENTA <> 0
        UNION ALL
        SELECT ID, COALESCE(VPA_IMPORTE, 0) FROM VT_PAGOS WHERE VPA_VTA_ID = :VTA_ID
          INTO :VPA_ID, :IMPORTE
    DO
    BEGIN
      IF (PROPIAS = LINEAS) THEN
        IMPORTE_SOBRE_FACTURA = IMPORTE;
      ELSE IF (TOTAL = 0) THEN
        IMPORTE_SOBRE_FACTURA = 0;
      ELSE
        IMPORTE_SOBRE_FACTURA = FAC_DivCentimos(CAST(IMPORTE * 100 AS BIGINT) * CAST(PARTE * 100 AS BIGINT),
                                                CAST(TOTAL * 100 AS BIGINT));
      SUSPEND;
    END
  END
END^

/* FAC_IMPORTE_PENDIENTE = total - the invoice's own payments (VPA_FAC_ID) - what was paid on
   its sales and falls on it (FAC_PagosEnVenta: payments and amounts on account), so that an
   invoice of a sale paid in full owes nothing. A value written by a client is recomputed;
   a payment, or an amount on account, that changes makes the invoices it touches recompute. */
CREATE TRIGGER VT_FACTURA_PENDIENTE FOR VT_FACTURA ACTIVE BEFORE INSERT OR UPDATE POSITION 1
AS
BEGIN
  NEW.FAC_IMPORTE_PENDIENTE = COALESCE(NEW.FAC_IMPORTE_TOTAL, 0)
    - (SELECT COALESCE(SUM(P.VPA_IMPORTE), 0) FROM VT_PAGOS P WHERE P.VPA_FAC_ID = NEW.FAC_ID)
    - (SELECT COALESCE(SUM(E.IMPORTE_SOBRE_FACTURA), 0) FROM FAC_PagosEnVenta(NEW.FAC_ID) E);
END^

/* The invoices that hold lines of a sale are found from the sale's lines, one by one by key:
   an IN over them would walk every invoice at each payment, whatever the statistics. */
CREATE TRIGGER VT_PAGOS_PENDIENTE_FAC FOR VT_PAGOS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 1
AS
DECLARE FACTURA BIGINT;
BEGIN
  IF (NOT DELETING AND NEW.VPA_FAC_ID IS NOT NULL) THEN
    UPDATE VT_FACTURA SET FAC_IMPORTE_PENDIENTE = NULL WHERE FAC_ID = NEW.VPA_FAC_ID;
  IF (NOT INSERTING AND OLD.VPA_FAC_ID IS NOT NULL) THEN
    IF (DELETING OR OLD.VPA_FAC_ID IS DISTINCT FROM NEW.VPA_FAC_ID) THEN
      UPDATE VT_FACTURA SET FAC_IMPORTE_PENDIENTE = NULL WHERE FAC_ID = OLD.VPA_FAC_ID;
  IF (NOT DELETING AND NEW.VPA_VTA_ID IS NOT NULL) THEN
    FOR SELECT DISTINCT L.FLI_FAC_ID
          FROM VT_PRODUCTOS P LEFT JOIN VT_FAC_LINEA L ON L.FLI_VPR_ID = P.ID_LINEA
         WHERE P.VPR_VTA_ID = NEW.VPA_VTA_ID AND L.FLI_FAC_ID IS NOT NULL
          INTO :FACTURA
    DO
      UPDATE VT_FACTURA SET FAC_IMPORTE_PENDIENTE = NULL WHERE FAC_ID = :FACTURA;
  IF (NOT INSERTING AND OLD.VPA_VTA_ID IS NOT NULL) THEN
    IF (DELETING OR OLD.VPA_VTA_ID IS DISTINCT FROM NEW.VPA_VTA_ID) THEN
      FOR SELECT DISTINCT L.FLI_FAC_ID
            FROM VT_PRODUCTOS P LEFT JOIN VT_FAC_LINEA L ON L.FLI_VPR_ID = P.ID_LINEA
           WHERE P.VPR_VTA_ID = OLD.VPA_VTA_ID AND L.FLI_FAC_ID IS NOT NULL
            INTO :FACTURA
      DO
        UPDATE VT_FACTURA SET FAC_IMPORTE_PENDIENTE = NULL WHERE FAC_ID = :FACTURA;
END^

/* Only a changed amount on account touches the invoices, so that an invoice's own update
   never comes back to it through its sale. */
CREATE TRIGGER VT_VENTAS_PENDIENTE_FAC FOR VT_VENTAS ACTIVE AFTER UPDATE POSITION 1
AS
DECLARE FACTURA BIGINT;
BEGIN
  IF (OLD.VTA_A_CTA_IMPORTE IS DISTINCT FROM NEW.VTA_A_CTA_IMPORTE) THEN
    FOR SELECT DISTINCT L.FLI_FAC_ID
          FROM VT_PRODUCTOS P LEFT JOIN VT_FAC_LINEA L ON L.FLI_VPR_ID = P.ID_LINEA
         WHERE P.VPR_VTA_ID = NEW.ID AND L.FLI_FAC_ID IS NOT NULL
          INTO :FACTURA
    DO
      UPDATE VT_FACTURA SET FAC_IMPORTE_PENDIENTE = NULL WHERE FAC_ID = :FACTURA;
END^

/* FAC_VentasAAnadir: the sales that still have lines to invoice, for the picker of the
   invoice window.
   In:  FAC_ID the invoice (its own lines count as invoiced); DESDE, HASTA sale dates, null
        = open; exactly one of OP_CLIENTE, OP_CLIENTE_CORPORATIVO, OP_VENTA_DIRECTA is 1:
        OP_VENTA_DIRECTA  sales without customer;
        OP_CLIENTE        sales of CLI_ID_PARIENTE when given, else of CLI_ID when given,
                          else of any customer;
        OP_CLIENTE_CORPORATIVO  sales of the member CLI_ID when given, else of the company
                          CLI_ID_CORPORATIVO, of its members (CLI_CC_ID) or made for it
                          (VTA_CCC_ID).
   Out: VTA_ID, VTA_FECHA, VTA_CONCEPTO, CLI_NOMBRE_COMPLETO, VTA_IMPORTE_TOTAL,
        VTA_IMPORTE_PENDIENTE, FACTURADO (total of the sale's lines already invoiced); by
        date and key. Sales only (no quotations), not cancelled or hidden. */
CREATE PROCEDURE FAC_VentasAAnadir (FAC_ID BIGINT, DESDE TIMESTAMP, HASTA TIMESTAMP, OP_CLIENTE SMALLINT,
                                    OP_CLIENTE_CORPORATIVO SMALLINT, OP_VENTA_DIRECTA SMALLINT, CLI_ID BIGINT,
                                    CLI_ID_PARIENTE BIGINT, CLI_ID_CORPORATIVO BIGINT)
RETURNS (VTA_ID BIGINT, VTA_FECHA DATE, VTA_CONCEPTO VARCHAR(50), CLI_NOMBRE_COMPLETO VARCHAR(151),
         VTA_IMPORTE_TOTAL NUMERIC(15,2), VTA_IMPORTE_PENDIENTE NUMERIC(15,2), FACTURADO NUMERIC(15,2))
AS
DECLARE VTA_CLI_ID BIGINT;
DECLARE VTA_CCC_ID BIGINT;
DECLARE CLI_CC_ID BIGINT;
DECLARE OK SMALLINT;
DECLARE CLIENTE BIGINT;
DECLARE EMPRESA BIGINT;
DECLARE LECTURA SMALLINT;
/* The sales are read from the customer's (or company's) keys when the choice names one,
   else from the dates, and only with neither from every sale: a picker that opens on the
   invoice's customer must not walk the shop's whole history. The choice itself is decided
   below, row by row, the same whichever way the rows were found. */
DECLARE C_PARTE CURSOR FOR (
  SELECT V.ID, V.VTA_FECHA, V.VTA_CONCEPTO, C.CLI_NOMBRE_COMPLETO, V.VTA_IMPORTE_TOTAL, V.VTA_IMPORTE_PENDIENTE,
         NULLIF(V.VTA_CLI_ID, 0) AS CLIENTE_VENTA, V.VTA_CCC_ID, C.CLI_CC_ID
    FROM (SELECT S.ID FROM VT_VENTAS S WHERE S.VTA_CLI_ID = :CLIENTE
          UNION
          SELECT S.ID FROM VT_VENTAS S WHERE S.VTA_CCC_ID = :EMPRESA
          UNION
          SELECT S.ID FROM CL_CLIENTES M LEFT JOIN VT_VENTAS S ON S.VTA_CLI_ID = M.ID
           WHERE M.CLI_CC_ID = :EMPRESA AND S.ID IS NOT NULL) K
    LEFT JOIN VT_VENTAS V ON V.ID = K.ID
    LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID
   WHERE V.VTA_VENTA = 1 AND V.VTA_ANULADA = 0 AND V.VTA_OCULTO = 0
     AND (:DESDE IS NULL OR V.VTA_FECHA >= :DESDE)
     AND (:HASTA IS NULL OR V.VTA_FECHA <= :HASTA)
     AND EXISTS (SELECT 1 FROM VT_PRODUCTOS P WHERE P.VPR_VTA_ID = V.ID AND P.VPR_VENTA = 1
                    AND NOT EXISTS (SELECT 1 FROM VT_FAC_LINEA L WHERE L.FLI_VPR_ID = P.ID_LINEA))
   ORDER BY V.VTA_FECHA, V.ID);
/* A bound left empty is the farthest date, so that the date index reads only the range. */
DECLARE C_FECHAS CURSOR FOR (
  SELECT V.ID, V.VTA_FECHA, V.VTA_CONCEPTO, C.CLI_NOMBRE_COMPLETO, V.VTA_IMPORTE_TOTAL, V.VTA_IMPORTE_PENDIENTE,
         NULLIF(V.VTA_CLI_ID, 0) AS CLIENTE_VENTA, V.VTA_CCC_ID, C.CLI_CC_ID
    FROM VT_VENTAS V LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID
   WHERE V.VTA_FECHA >= COALESCE(:DESDE, TIMESTAMP '0001-01-01 00:00:00')
     AND V.VTA_FECHA <= COALESCE(:HASTA, TIMESTAMP '9999-12-31 00:00:00')
     AND V.VTA_VENTA = 1 AND V.VTA_ANULADA = 0 AND V.VTA_OCULTO = 0
     AND EXISTS (SELECT 1 FROM VT_PRODUCTOS P WHERE P.VPR_VTA_ID = V.ID AND P.VPR_VENTA = 1
                    AND NOT EXISTS (SELECT 1 FROM VT_FAC_LINEA L WHERE L.FLI_VPR_ID = P.ID_LINEA))
   ORDER BY V.VTA_FECHA, V.ID);
DECLARE C_TODAS CURSOR FOR (
  SELECT V.ID, V.VTA_FECHA, V.VTA_CONCEPTO, C.CLI_NOMBRE_COMPLETO, V.VTA_IMPORTE_TOTAL, V.VTA_IMPORTE_PENDIENTE,
         NULLIF(V.VTA_CLI_ID, 0) AS CLIENTE_VENTA, V.VTA_CCC_ID, C.CLI_CC_ID
    FROM VT_VENTAS V LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID
   WHERE V.VTA_VENTA = 1 AND V.VTA_ANULADA = 0 AND V.VTA_OCULTO = 0
     AND EXISTS (SELECT 1 FROM VT_PRODUCTOS P WHERE P.VPR_VTA_ID = V.ID AND P.VPR_VENTA = 1
                    AND NOT EXISTS (SELECT 1 FROM VT_FAC_LINEA L WHERE L.FLI_VPR_ID = P.ID_LINEA))
   ORDER BY V.VTA_FECHA, V.ID);
BEGIN
  IF (CLI_ID = 0) THEN CLI_ID = NULL;
  IF (CLI_ID_PARIENTE = 0) THEN CLI_ID_PARIENTE = NULL;
  IF (OP_VENTA_DIRECTA = 1) THEN
    LECTURA = 0;
  ELSE IF (OP_CLIENTE = 1) THEN
  BEGIN
    CLIENTE = COALESCE(CLI_ID_PARIENTE, CLI_ID);
    LECTURA = IIF(CLIENTE IS NULL, 0, 1);
  END
  ELSE IF (OP_CLIENTE_CORPORATIVO = 1) THEN
  BEGIN
    /* The member alone, or the company with its members and the sales made for it. */
    CLIENTE = COALESCE(CLI_ID, CLI_ID_CORPORATIVO);
    IF (CLI_ID IS NULL) THEN EMPRESA = CLI_ID_CORPORATIVO;
    LECTURA = 1;
  END
  ELSE
    LECTURA = 1;
  IF (LECTURA = 0 AND (DESDE IS NOT NULL OR HASTA IS NOT NULL)) THEN LECTURA = 2;

  IF (LECTURA = 1) THEN OPEN C_PARTE;
  ELSE IF (LECTURA = 2) THEN OPEN C_FECHAS;
  ELSE OPEN C_TODAS;
  WHILE (1 = 1) DO
  BEGIN
    IF (LECTURA = 1) THEN
      FETCH C_PARTE INTO :VTA_ID, :VTA_FECHA, :VTA_CONCEPTO, :CLI_NOMBRE_COMPLETO, :VTA_IMPORTE_TOTAL,
                         :VTA_IMPORTE_PENDIENTE, :VTA_CLI_ID, :VTA_CCC_ID, :CLI_CC_ID;
    ELSE IF (LECTURA = 2) THEN
      FETCH C_FECHAS INTO :VTA_ID, :VTA_FECHA, :VTA_CONCEPTO, :CLI_NOMBRE_COMPLETO, :VTA_IMPORTE_TOTAL,
                          :VTA_IMPORTE_PENDIENTE, :VTA_CLI_ID, :VTA_CCC_ID, :CLI_CC_ID;
    ELSE
      FETCH C_TODAS INTO :VTA_ID, :VTA_FECHA, :VTA_CONCEPTO, :CLI_NOMBRE_COMPLETO, :VTA_IMPORTE_TOTAL,
                         :VTA_IMPORTE_PENDIENTE, :VTA_CLI_ID, :VTA_CCC_ID, :CLI_CC_ID;
    IF (ROW_COUNT = 0) THEN LEAVE;
    OK = 0;
    IF (OP_VENTA_DIRECTA = 1) THEN
      OK = IIF(VTA_CLI_ID IS NULL, 1, 0);
    ELSE IF (OP_CLIENTE = 1) THEN
      OK = IIF(VTA_CLI_ID IS NOT NULL AND VTA_CLI_ID = COALESCE(:CLI_ID_PARIENTE, :CLI_ID, VTA_CLI_ID), 1, 0);
    ELSE IF (OP_CLIENTE_CORPORATIVO = 1) THEN
    BEGIN
      IF (CLI_ID IS NOT NULL) THEN
        OK = IIF(VTA_CLI_ID = CLI_ID, 1, 0);
      ELSE
        OK = IIF(CLI_ID_CORPORATIVO IS NOT NULL AND (VTA_CLI_ID = CLI_ID_CORPORATIVO OR CLI_CC_ID = CLI_ID_CORPORATIVO
                                                     OR VTA_CCC_ID = CLI_ID_CORPORATIVO), 1, 0);
    END
    IF (OK = 1) THEN
    BEGIN
      /* From the sale's lines to their invoice lines, never from every invoice line. */
      SELECT COALESCE(SUM(L.FLI_IMPORTE_TOTAL), 0)
        FROM VT_PRODUCTOS P LEFT JOIN VT_FAC_LINEA L ON L.FLI_VPR_ID = P.ID_LINEA
       WHERE P.VPR_VTA_ID = :VTA_ID
        INTO :FACTURADO;
      SUSPEND;
    END
  END
  IF (LECTURA = 1) THEN CLOSE C_PARTE;
  ELSE IF (LECTURA = 2) THEN CLOSE C_FECHAS;
  ELSE CLOSE C_TODAS;
END^

SET TERM ; ^

COMMIT;

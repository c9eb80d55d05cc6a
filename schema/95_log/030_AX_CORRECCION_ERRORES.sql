/* "AX_CorreccionErrores": finds and corrects in one run what the database's constraints cannot
   prevent (rows loaded before a rule existed, statements typed by support), one row per
   correction: NUM in order, DESCRIPCION, FILA_ID the row concerned and TABLA_ID its table in
   LO_TAULES (the owning customer's or sale's when the row's own table is not catalogued).
   The checks:
   1. A customer recorded as his own relative (CL_RELACIONES_PARENTALES with both sides the same
      customer): the relation is deleted.
   2. The digits-only copies of a customer's three phones (CLI_*_DIGITOS, read by the phone
      search) that disagree with the phones: written again from the phones.
   3. A sale whose invoice numbers or dates (VTA_FAC_NUMERO, VTA_FAC_FECHA) disagree with the
      numbered invoices holding its lines: written again from those invoices (VTA_TextosFactura).
   Every correction goes through an ordinary statement, so the change log records it; run again
   right after, the procedure returns no rows. */
SET TERM ^ ;
CREATE PROCEDURE "AX_CorreccionErrores"
RETURNS (NUM INTEGER, DESCRIPCION VARCHAR(250), FILA_ID BIGINT, TABLA_ID INTEGER)
AS
  DECLARE VARIABLE ID BIGINT;
  DECLARE VARIABLE PAR_ID BIGINT;
  DECLARE VARIABLE NOMBRE VARCHAR(151);
  DECLARE VARIABLE T1 VARCHAR(40);
  DECLARE VARIABLE T2 VARCHAR(40);
  DECLARE VARIABLE M VARCHAR(40);
  DECLARE VARIABLE D1 VARCHAR(20);
  DECLARE VARIABLE D2 VARCHAR(20);
  DECLARE VARIABLE DM VARCHAR(20);
  DECLARE VARIABLE C1 VARCHAR(40);
  DECLARE VARIABLE C2 VARCHAR(40);
  DECLARE VARIABLE CM VARCHAR(40);
  DECLARE VARIABLE NUMERO VARCHAR(100);
  DECLARE VARIABLE FECHA VARCHAR(100);
BEGIN
  NUM = 0;

  TABLA_ID = 12;
  FOR SELECT P.PAR_ID, P.PAR_CLI_ID_A, C.CLI_NOMBRE_COMPLETO
        FROM CL_RELACIONES_PARENTALES P LEFT JOIN CL_CLIENTES C ON C.ID = P.PAR_CLI_ID_A
       WHERE P.PAR_CLI_ID_A = P.PAR_CLI_ID_B
       ORDER BY P.PAR_ID
        INTO :PAR_ID, :ID, :NOMBRE
  DO
  BEGIN
    DELETE FROM CL_RELACIONES_PARENTALES WHERE PAR_ID = :PAR_ID;
    NUM = NUM + 1;
    FILA_ID = ID;
    DESCRIPCION = SUBSTRING('El cliente ' || COALESCE(TRIM(NOMBRE), ID) ||
                            ' figuraba como pariente de sí mismo: relación eliminada' FROM 1 FOR 250);
    SUSPEND;
  END

  FOR SELECT ID, CLI_NOMBRE_COMPLETO, CLI_TELF1, CLI_TELF2, CLI_MOVIL, CLI_TELF1_DIGITOS, CLI_TELF2_DIGITOS,
             CLI_MOVIL_DIGITOS
        FROM CL_CLIENTES
       ORDER BY ID
        INTO :ID, :NOMBRE, :T1, :T2, :M, :D1, :D2, :DM
  DO
  BEGIN
    EXECUTE PROCEDURE CLI_SoloDigitos(:T1) RETURNING_VALUES :C1;
    EXECUTE PROCEDURE CLI_SoloDigitos(:T2) RETURNING_VALUES :C2;
    EXECUTE PROCEDURE CLI_SoloDigitos(:M) RETURNING_VALUES :CM;
    IF (C1 IS DISTINCT FROM D1 OR C2 IS DISTINCT FROM D2 OR CM IS DISTINCT FROM DM) THEN
    BEGIN
      /* a merged customer's row too: these columns only follow its own phones */
      RDB$SET_CONTEXT('USER_TRANSACTION', 'CLI_ESCRIBIR_FUSIONADOS', '1');
      UPDATE CL_CLIENTES
         SET CLI_TELF1_DIGITOS = :C1, CLI_TELF2_DIGITOS = :C2, CLI_MOVIL_DIGITOS = :CM
       WHERE ID = :ID;
      RDB$SET_CONTEXT('USER_TRANSACTION', 'CLI_ESCRIBIR_FUSIONADOS', NULL);
      NUM = NUM + 1;
      FILA_ID = ID;
      DESCRIPCION = SUBSTRING('Teléfonos de búsqueda del cliente ' || COALESCE(TRIM(NOMBRE), ID) ||
                              ' no coincidían con sus teléfonos: recalculados' FROM 1 FOR 250);
      SUSPEND;
    END
  END

  TABLA_ID = 51;
  FOR SELECT V.ID, V.VTA_FAC_NUMERO, V.VTA_FAC_FECHA
        FROM VT_VENTAS V
       WHERE V.VTA_FAC_NUMERO IS NOT NULL OR V.VTA_FAC_FECHA IS NOT NULL
          OR EXISTS (SELECT 1 FROM VT_PRODUCTOS P JOIN VT_FAC_LINEA L ON L.FLI_VPR_ID = P.ID_LINEA
                      WHERE P.VPR_VTA_ID = V.ID)
       ORDER BY V.ID
        INTO :ID, :NUMERO, :FECHA
  DO
  BEGIN
    EXECUTE PROCEDURE VTA_TextosFactura(:ID);
    IF (EXISTS (SELECT 1 FROM VT_VENTAS
                 WHERE ID = :ID AND (VTA_FAC_NUMERO IS DISTINCT FROM :NUMERO
                                     OR VTA_FAC_FECHA IS DISTINCT FROM :FECHA))) THEN
    BEGIN
      NUM = NUM + 1;
      FILA_ID = ID;
      DESCRIPCION = SUBSTRING('Los números de factura de la venta ' || ID ||
                              ' no coincidían con sus facturas: corregidos' FROM 1 FOR 250);
      SUSPEND;
    END
  END
END^
SET TERM ; ^
COMMIT;

/* The side tables of the settings window: the key procedures that give the keys of new rows
   in their output ID, the deletion of a sale price list, and the rules the window leaves to the
   database (a name is never empty). */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE VT_FAC_SERIES_AutoInc
RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(VT_FAC_SERIES_GEN, 1);
END^

CREATE OR ALTER PROCEDURE AX_TIPO_FACTURACION_AutoInc
RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(AX_TIPO_FACTURACION_GEN, 1);
END^

CREATE OR ALTER PROCEDURE PR_TARIFAS_AutoInc
RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(PR_TARIFAS_GEN, 1);
END^

CREATE OR ALTER PROCEDURE MA_INTERVALOS_AutoInc
RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(MA_INTERVALOS_GEN, 1);
END^

SET TERM ; ^

CREATE EXCEPTION TAR_EN_USO 'La Tarifa está en uso.';
CREATE EXCEPTION TAR_NO_EXISTE 'La Tarifa no existe.';

SET TERM ^ ;

/* TAR_Borrar (TAR_ID): removes a sale price list and its product prices, in the caller's
   transaction.
   Refused with TAR_EN_USO, naming them, while a shop (EMP_TAR_ID), a customer (CLI_TAR_ID) or
   the settings row (CFG_TARIFA_CLIENTE_CORPORATIVO) still names the list: removing it would
   leave them pointing at nothing. Refused with TAR_NO_EXISTE when there is no such list.
   Sales keep the key of the list they were priced with (VTA_TAR_ID): that is their history.
   The customers and the prices live in tables created after this script, so they are reached
   through fixed statements with the key as a parameter. */
CREATE OR ALTER PROCEDURE TAR_Borrar (TAR_ID BIGINT)
AS
  DECLARE VARIABLE NOMBRE VARCHAR(100);
  DECLARE VARIABLE LISTA VARCHAR(600) = '';
  DECLARE VARIABLE CUANTOS INTEGER = 0;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM PR_TARIFAS WHERE TAR_ID = :TAR_ID)) THEN
    EXCEPTION TAR_NO_EXISTE;

  FOR SELECT FIRST 5 EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE EMP_TAR_ID = :TAR_ID ORDER BY ID INTO :NOMBRE DO
    LISTA = LISTA || IIF(LISTA = '', '', ', ') || 'Óptica ' || COALESCE(TRIM(NOMBRE), '');

  IF (EXISTS (SELECT 1 FROM AX_CONFIG WHERE CFG_TARIFA_CLIENTE_CORPORATIVO = :TAR_ID)) THEN
    LISTA = LISTA || IIF(LISTA = '', '', ', ') || 'Configuración (Ventas a Cliente Corporativo)';

  FOR EXECUTE STATEMENT ('SELECT FIRST 5 CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE CLI_TAR_ID = ? ORDER BY ID') (:TAR_ID)
    INTO :NOMBRE DO
    LISTA = LISTA || IIF(LISTA = '', '', ', ') || 'Cliente ' || COALESCE(TRIM(NOMBRE), '');
  EXECUTE STATEMENT ('SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_TAR_ID = ?') (:TAR_ID) INTO :CUANTOS;
  IF (CUANTOS > 5) THEN
    LISTA = LISTA || ' y ' || (CUANTOS - 5) || ' Clientes más';

  IF (LISTA <> '') THEN
    EXCEPTION TAR_EN_USO 'No se puede eliminar la Tarifa: está asignada a ' || LISTA || '.';

  EXECUTE STATEMENT ('DELETE FROM PR_PRECIOS WHERE PVP_TAR_ID = ?') (:TAR_ID);
  DELETE FROM PR_TARIFAS WHERE TAR_ID = :TAR_ID;
END^

SET TERM ; ^

/* Names the lists show are never empty. */
ALTER TABLE PR_TARIFAS ADD CONSTRAINT CHK_TAR_TARIFA_NOMBRE
  CHECK (COALESCE(TRIM(TAR_TARIFA), '') <> '');
ALTER TABLE AX_TIPO_FACTURACION ADD CONSTRAINT CHK_FTP_TIPO_FACTURACION_NOMBRE
  CHECK (COALESCE(TRIM(FTP_TIPO_FACTURACION), '') <> '');
ALTER TABLE PR_GRUPOS ADD CONSTRAINT CHK_PRG_GRUPO_NOMBRE
  CHECK (COALESCE(TRIM(PRG_GRUPO), '') <> '');
ALTER TABLE PR_SUBGRUPOS ADD CONSTRAINT CHK_PRS_SUBGRUPO_NOMBRE
  CHECK (COALESCE(TRIM(PRS_SUBGRUPO), '') <> '');
ALTER TABLE AX_TIPOS_PARENTESCOS ADD CONSTRAINT CHK_PTP_PARENTESCO_NOMBRE
  CHECK (COALESCE(TRIM(PTP_PARENTESCO), '') <> '');

COMMIT;

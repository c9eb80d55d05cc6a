/* The program reads this file under its roles, as the account workstations connect with: both
   roles may read every table the scripts above made (names from the catalogue, so a table added
   later needs no grant of its own). The file is never written by the program. */
CREATE ROLE APLICACION;
CREATE ROLE ACTUALIZACION;
COMMIT;

SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE VARIABLE TABLA VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :TABLA DO
    EXECUTE STATEMENT 'GRANT SELECT ON "' || REPLACE(TABLA, '"', '""') || '" TO ROLE APLICACION, ROLE ACTUALIZACION';
  EXECUTE STATEMENT 'GRANT APLICACION TO LENTORA_APP';
  EXECUTE STATEMENT 'GRANT ACTUALIZACION TO LENTORA_APP';
END^
SET TERM ; ^
COMMIT;

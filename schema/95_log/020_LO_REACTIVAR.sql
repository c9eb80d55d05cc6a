/* Brings back a row hidden through its soft-delete flag. The table and column names come from
   the catalogue and must exist in the system tables; they are quoted and the key is bound, so
   nothing from a row's content reaches the statement. */
CREATE EXCEPTION LO_NO_REACTIVABLE 'Esta ficha no se puede reactivar';

SET TERM ^ ;
CREATE PROCEDURE LO_REACTIVAR (LTA_ID INTEGER, FILA_ID BIGINT)
AS
  DECLARE VARIABLE TABLA VARCHAR(31);
  DECLARE VARIABLE CLAVE VARCHAR(31);
  DECLARE VARIABLE OCULTO VARCHAR(31);
BEGIN
  SELECT TRIM(LTA_TAULA), TRIM(LTA_CAMP_ID), TRIM(LTA_CAMP_OCULTO) FROM LO_TAULES WHERE LTA_ID = :LTA_ID
    INTO :TABLA, :CLAVE, :OCULTO;
  IF (OCULTO IS NULL OR OCULTO = '' OR
      NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE TRIM(RDB$RELATION_NAME) = :TABLA AND TRIM(RDB$FIELD_NAME) = :CLAVE) OR
      NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE TRIM(RDB$RELATION_NAME) = :TABLA AND TRIM(RDB$FIELD_NAME) = :OCULTO)) THEN
    EXCEPTION LO_NO_REACTIVABLE;
  EXECUTE STATEMENT ('UPDATE "' || TABLA || '" SET "' || OCULTO || '" = 0 WHERE "' || CLAVE || '" = ?') (:FILA_ID);
END^
SET TERM ; ^
COMMIT;

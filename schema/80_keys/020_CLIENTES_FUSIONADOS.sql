/* A row written naming a merged customer names the customer it went into instead, as the merge
   would have moved it: a document or examination opened before the merge and saved after it
   lands on the kept customer, never on the hidden one. One trigger per customer column with a
   foreign key (the columns CLI_Fusionar moves, read from the catalogue the same way), named
   CLI_SIGUE_FUSION_<n>; so a table given its customer key here or in an earlier script is
   covered. The key is looked up on every write: a row left on a merged customer by a write that
   crossed the merge moves on at its next change. */
SET TERM ^ ;
EXECUTE BLOCK
AS
  DECLARE VARIABLE N INTEGER = 0;
  DECLARE VARIABLE TABLA VARCHAR(63);
  DECLARE VARIABLE COLUMNA VARCHAR(63);
BEGIN
  FOR SELECT TRIM(FK.RDB$RELATION_NAME), TRIM(SEG.RDB$FIELD_NAME)
        FROM RDB$RELATION_CONSTRAINTS FK
        JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME
        JOIN RDB$RELATION_CONSTRAINTS PK ON PK.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ
        JOIN RDB$INDEX_SEGMENTS SEG ON SEG.RDB$INDEX_NAME = FK.RDB$INDEX_NAME
       WHERE FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND PK.RDB$RELATION_NAME = 'CL_CLIENTES'
         AND (SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS S2 WHERE S2.RDB$INDEX_NAME = FK.RDB$INDEX_NAME) = 1
       ORDER BY 1, 2
        INTO :TABLA, :COLUMNA
  DO
  BEGIN
    N = N + 1;
    EXECUTE STATEMENT
      'CREATE TRIGGER CLI_SIGUE_FUSION_' || N || ' FOR "' || TABLA || '" ACTIVE BEFORE INSERT OR UPDATE POSITION 30000 AS ' ||
      'DECLARE K BIGINT; BEGIN IF (NEW."' || COLUMNA || '" IS NOT NULL) THEN BEGIN ' ||
      'SELECT CLI_FUSIONADO_EN FROM CL_CLIENTES WHERE ID = NEW."' || COLUMNA || '" INTO :K; ' ||
      'IF (K IS NOT NULL) THEN NEW."' || COLUMNA || '" = K; END END';
  END
END^
SET TERM ; ^
COMMIT;

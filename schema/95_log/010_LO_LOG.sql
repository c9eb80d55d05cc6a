/* The row log: which employee added, changed, hid or deleted which row of the logged tables,
   written by the database itself. Runs after every table exists and after the first-day rows,
   which nobody made. */

/* Catalogue of the logged tables; LTA_ID is the number the record windows carry. */
CREATE TABLE LO_TAULES (
  LTA_ID                     INTEGER NOT NULL PRIMARY KEY,
  LTA_TAULA                  VARCHAR(31) NOT NULL,
  LTA_DESCRIPCIO             VARCHAR(50),
  LTA_CAMP_ID                VARCHAR(31) NOT NULL,
  LTA_CAMP_OCULTO            VARCHAR(31),    -- soft-delete column; empty when the table has none
  LTA_FILA_DESCRIPTIVA       VARCHAR(512),   -- SQL with :ID whose first column describes the row
  LTA_FILA_EDICIO            VARCHAR(512),   -- LTA_CAMP_ID, or SQL with :ID giving the card's key
  LTA_FILA_EDICIO_FORMULARI  INTEGER DEFAULT 0
);

CREATE TABLE LO_LOG (
  LLO_ID      BIGINT NOT NULL PRIMARY KEY,
  LLO_LTA_ID  INTEGER NOT NULL REFERENCES LO_TAULES (LTA_ID),
  LLO_FILA_ID BIGINT,
  LLO_TIPUS   CHAR(1) NOT NULL,                -- I insert, U change, D delete, H hidden
  LLO_DATA    TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
  LLO_EPL_ID  BIGINT                           -- the employee logged in on that connection
);
CREATE INDEX LO_LOG_FILA ON LO_LOG (LLO_LTA_ID, LLO_FILA_ID);
CREATE DESCENDING INDEX LO_LOG_DATA ON LO_LOG (LLO_DATA);
CREATE GENERATOR LO_LOG_GEN;

INSERT INTO LO_TAULES VALUES (4, 'AX_DIRECCIONES', 'Direcciones', 'ID', NULL, NULL, 'ID', 0);
INSERT INTO LO_TAULES VALUES (5, 'AX_EMPLEADOS', 'Empleados', 'ID', 'EPL_OCULTO',
  'SELECT EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS WHERE ID = :ID', 'ID', 5);
INSERT INTO LO_TAULES VALUES (6, 'AX_EMPRESAS', 'Ópticas', 'ID', 'EMP_OCULTO',
  'SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = :ID', 'ID', 6);
INSERT INTO LO_TAULES VALUES (7, 'AX_OFTALMOLOGOS', 'Oftalmólogos', 'ID', 'OFT_OCULTO', NULL, 'ID', 7);
INSERT INTO LO_TAULES VALUES (8, 'CC_ANOMALIAS', 'Anomalías', 'ID', 'ANO_OCULTO', NULL, 'ID', 8);
INSERT INTO LO_TAULES VALUES (12, 'CL_CLIENTES', 'Clientes', 'ID', 'CLI_OCULTO',
  'SELECT CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE ID = :ID', 'ID', 12);
INSERT INTO LO_TAULES VALUES (14, 'CL_OPTOMETRIAS', 'Optometrías', 'ID', NULL, NULL, 'ID', 14);
INSERT INTO LO_TAULES VALUES (27, 'CO_PEDIDOS', 'Pedidos a Proveedor', 'ID', NULL, NULL, 'ID', 27);
INSERT INTO LO_TAULES VALUES (40, 'PR_PRODUCTOS', 'Productos', 'ID', 'PRD_OCULTO', NULL, 'ID', 40);
INSERT INTO LO_TAULES VALUES (51, 'VT_VENTAS', 'Ventas', 'ID', 'VTA_OCULTO', NULL, 'ID', 51);
INSERT INTO LO_TAULES VALUES (52, 'PR_TRANSFERENCIAS', 'Traspasos', 'ID', NULL, NULL, 'ID', 52);
COMMIT;

SET TERM ^ ;
/* One trigger per catalogued table that exists with its key (and soft-delete) column. A change
   that sets the soft-delete flag is logged as "H"; the employee is the one EPS_Validar put into
   the connection's context. */
EXECUTE BLOCK
AS
  DECLARE VARIABLE N INTEGER;
  DECLARE VARIABLE TABLA VARCHAR(31);
  DECLARE VARIABLE CLAVE VARCHAR(31);
  DECLARE VARIABLE OCULTO VARCHAR(31);
  DECLARE VARIABLE TIPO VARCHAR(200);
BEGIN
  FOR SELECT LTA_ID, TRIM(LTA_TAULA), TRIM(LTA_CAMP_ID), TRIM(LTA_CAMP_OCULTO) FROM LO_TAULES
      INTO :N, :TABLA, :CLAVE, :OCULTO DO
  BEGIN
    IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                 WHERE RDB$RELATION_NAME = :TABLA AND TRIM(RDB$FIELD_NAME) = :CLAVE)) THEN
    BEGIN
      IF (OCULTO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                 WHERE RDB$RELATION_NAME = :TABLA AND TRIM(RDB$FIELD_NAME) = :OCULTO)) THEN
        OCULTO = NULL;
      TIPO = 'IIF(INSERTING, ''I'', IIF(DELETING, ''D'', ''U''))';
      IF (OCULTO IS NOT NULL) THEN
        TIPO = 'IIF(INSERTING, ''I'', IIF(DELETING, ''D'', IIF(COALESCE(OLD.' || OCULTO || ', 0) = 0 AND COALESCE(NEW.' ||
               OCULTO || ', 0) <> 0, ''H'', ''U'')))';
      EXECUTE STATEMENT
        'CREATE TRIGGER LO_LOG_' || N || ' FOR ' || TABLA || ' ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 100 AS ' ||
        'BEGIN INSERT INTO LO_LOG (LLO_ID, LLO_LTA_ID, LLO_FILA_ID, LLO_TIPUS, LLO_DATA, LLO_EPL_ID) VALUES (' ||
        'GEN_ID(LO_LOG_GEN, 1), ' || N || ', IIF(DELETING, OLD.' || CLAVE || ', NEW.' || CLAVE || '), ' || TIPO ||
        ', CURRENT_TIMESTAMP, RDB$GET_CONTEXT(''USER_SESSION'', ''LENTORA_EPL_ID'')); END';
    END
  END
END^
SET TERM ; ^
COMMIT;

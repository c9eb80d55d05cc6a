/* Working copies: scratch tables (TM_*) hold the rows of one document for one editing
   session, so that grids and procedures can work on them until the document is saved.
   Every TM_ table starts with TMP_ID (its key), TMP_SESION and TMP_MODIFICADO (1: to be
   written back), followed by the copied columns of its real table; its generator is
   <TM table>_GEN. Sessions are registered with the connection that opened them, so the rows
   of a session whose connection is gone can be removed. */
CREATE TABLE TM_TMP_SESIONES (
  TSE_ID        BIGINT NOT NULL PRIMARY KEY,
  TSE_CONEXION  BIGINT NOT NULL,
  TSE_USUARIO   VARCHAR(63),
  TSE_FECHA     TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE GENERATOR TM_TMP_GEN;

/* Replication catalogue: the replicated tables and, for each, the columns that are never
   copied (neither into a working copy nor back). */
CREATE TABLE RE_TAULES (
  RTA_ID     BIGINT NOT NULL PRIMARY KEY,
  RTA_TAULA  VARCHAR(63) NOT NULL
);
CREATE UNIQUE INDEX RE_TAULES_TAULA ON RE_TAULES (RTA_TAULA);
CREATE TABLE RE_CAMPS_NO_REPLICABLES (
  RCM_ID      BIGINT NOT NULL PRIMARY KEY,
  RCM_RTA_ID  BIGINT NOT NULL REFERENCES RE_TAULES (RTA_ID) ON DELETE CASCADE,
  RCM_CAMP    VARCHAR(63) NOT NULL
);
CREATE GENERATOR RE_TAULES_GEN;
CREATE GENERATOR RE_CAMPS_NO_REPLICABLES_GEN;
COMMIT;

SET TERM ^ ;
/* A new working-session number, registered with this connection. */
CREATE PROCEDURE TM_TMP_AutoInc RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(TM_TMP_GEN, 1);
  INSERT INTO TM_TMP_SESIONES (TSE_ID, TSE_CONEXION, TSE_USUARIO) VALUES (:ID, CURRENT_CONNECTION, CURRENT_USER);
END^
SET TERM ; ^
COMMIT;

/* Product requests between shops: a shop (SOL_EMP_ID_DESTINO) asks another (SOL_EMP_ID_ORIGEN)
   for units of a product; each step is stamped with its date and employee. SOL_ESTADO follows
   the stamped dates (trigger PR_SOLICITUDES_ESTADO): 1 requested, 2 approved, 3 delivered,
   4 denied. A request moves no stock: the goods travel with a transfer. */
CREATE TABLE PR_SOLICITUDES (
  SOL_ID                 BIGINT NOT NULL PRIMARY KEY,
  SOL_PRD_ID             BIGINT,
  SOL_UNIDADES           INTEGER,
  SOL_ESTADO             INTEGER DEFAULT 1 NOT NULL,
  SOL_EMP_ID_ORIGEN      BIGINT,
  SOL_EMP_ID_DESTINO     BIGINT,
  SOL_SOLICITADO_FECHA   TIMESTAMP,
  SOL_SOLICITADO_EPL_ID  BIGINT,
  SOL_APROBADO_FECHA     TIMESTAMP,
  SOL_APROBADO_EPL_ID    BIGINT,
  SOL_ENTREGADO_FECHA    TIMESTAMP,
  SOL_ENTREGADO_EPL_ID   BIGINT,
  SOL_DENEGADO_FECHA     TIMESTAMP,
  SOL_DENEGADO_EPL_ID    BIGINT,
  SOL_OBSERVACIONES      BLOB SUB_TYPE TEXT,
  CONSTRAINT FK_SOL_PRD FOREIGN KEY (SOL_PRD_ID) REFERENCES PR_PRODUCTOS (ID),
  CONSTRAINT CK_SOL_UNIDADES CHECK (SOL_UNIDADES >= 1)
);
CREATE INDEX IX_SOL_ORIGEN ON PR_SOLICITUDES (SOL_EMP_ID_ORIGEN, SOL_ESTADO);
CREATE INDEX IX_SOL_DESTINO ON PR_SOLICITUDES (SOL_EMP_ID_DESTINO, SOL_ESTADO);

CREATE GENERATOR PR_SOLICITUDES_GEN;

SET TERM ^ ;

/* One rule for the state, whoever writes the dates (the list's steps, the card's edits):
   denied wins, then delivered, then approved. */
CREATE TRIGGER PR_SOLICITUDES_ESTADO FOR PR_SOLICITUDES ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  NEW.SOL_ESTADO = CASE WHEN NEW.SOL_DENEGADO_FECHA IS NOT NULL THEN 4
                        WHEN NEW.SOL_ENTREGADO_FECHA IS NOT NULL THEN 3
                        WHEN NEW.SOL_APROBADO_FECHA IS NOT NULL THEN 2
                        ELSE 1 END;
END^

/* SOL_AvisoNuevas: AVISO 0 when requests in state 1 asked of the installation's shop
   (AX_CONFIG.CFG_EMP_ID) have arrived since this connection's previous call, else 1. The
   first call on a connection only takes note of what is there and answers 1: a list calls it
   once when it opens, then on its timer. The highest key seen is kept in the connection's
   context (SOL_AVISO_ULTIMO); keys grow with their generator. */
CREATE PROCEDURE SOL_AvisoNuevas
RETURNS (AVISO SMALLINT)
AS
DECLARE ULTIMO BIGINT;
DECLARE VISTO VARCHAR(30);
DECLARE EMP BIGINT;
BEGIN
  SELECT FIRST 1 CFG_EMP_ID FROM AX_CONFIG INTO :EMP;
  SELECT COALESCE(MAX(SOL_ID), 0) FROM PR_SOLICITUDES WHERE SOL_EMP_ID_ORIGEN = :EMP AND SOL_ESTADO = 1 INTO :ULTIMO;
  VISTO = RDB$GET_CONTEXT('USER_SESSION', 'SOL_AVISO_ULTIMO');
  AVISO = 1;
  IF (VISTO IS NOT NULL AND ULTIMO > CAST(VISTO AS BIGINT)) THEN AVISO = 0;
  IF (VISTO IS NULL OR ULTIMO > CAST(VISTO AS BIGINT)) THEN
    RDB$SET_CONTEXT('USER_SESSION', 'SOL_AVISO_ULTIMO', ULTIMO);
END^

SET TERM ; ^

COMMIT;

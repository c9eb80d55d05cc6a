/* Mailings: the campaign, its selection criteria, its recipients, and the catalogue the criteria
   are chosen from. The catalogue's clauses and value queries are SQL the selection runs: only
   the database administrator writes them (the program's roles are refused below). */
CREATE TABLE MA_MAILINGS (
  MAI_ID                BIGINT NOT NULL PRIMARY KEY,
  MAI_EMP_ID            BIGINT,
  MAI_MTI_ID            INTEGER,                      -- 1 general, 2 eye-test recall, 3 contact-lens recall
  MAI_DESCRIPCION       VARCHAR(50),
  MAI_FECHA             TIMESTAMP,
  MAI_COSTE_UNITARIO    NUMERIC(15,2) DEFAULT 0,
  MAI_CARTA             BLOB SUB_TYPE TEXT,
  MAI_IMPRESO           SMALLINT DEFAULT 0 NOT NULL,  -- 1: the recipient list is frozen
  MAI_PROMOCION_CREADA  SMALLINT DEFAULT 0 NOT NULL,  -- 1: the recipients were given vouchers
  MAI_COMENTARIOS       BLOB SUB_TYPE TEXT,
  MAI_OCULTO            SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT FK_MAI_EMP FOREIGN KEY (MAI_EMP_ID) REFERENCES AX_EMPRESAS (ID)
);

/* Value kinds of a criterion; MTP_SQL_VALORES lists the values offered for a kind without an
   editor of its own (its first column). */
CREATE TABLE MA_TIPOS_PARAMETRO (
  MTP_ID             BIGINT NOT NULL PRIMARY KEY,
  MTP_TIPO           VARCHAR(50),
  MTP_SQL_VALORES    VARCHAR(400)
);

/* The field-and-operator pairs a criterion may take, with the condition behind each, written
   against the columns of the selection statement. ":P" is the value, ":F_Dia", ":F_Mes" and
   ":F_Ano" the day, month and year of a date value. */
CREATE TABLE MA_OPERADORES_X_CAMPO (
  MOC_ID             BIGINT NOT NULL PRIMARY KEY,
  MOC_MCA_ID         BIGINT NOT NULL,
  MOC_MOP_ID         BIGINT NOT NULL,
  MOC_MTP_ID         BIGINT,
  MOC_CLAUSULA       VARCHAR(400) NOT NULL,
  CONSTRAINT FK_MOC_MCA FOREIGN KEY (MOC_MCA_ID) REFERENCES MA_CAMPOS (MCA_ID),
  CONSTRAINT FK_MOC_MOP FOREIGN KEY (MOC_MOP_ID) REFERENCES MA_OPERADORES (MOP_ID),
  CONSTRAINT FK_MOC_MTP FOREIGN KEY (MOC_MTP_ID) REFERENCES MA_TIPOS_PARAMETRO (MTP_ID)
);

/* The criteria a recall mailing of a kind starts with; "/INI_MES", "/FI_MES" and "/OPTICA" are
   replaced by the month's first and last day and the shop's name. */
CREATE TABLE MA_PLANTILLA (
  MPL_ID             BIGINT NOT NULL PRIMARY KEY,
  MPL_MTI_ID         INTEGER NOT NULL,
  MPL_MOC_ID         BIGINT NOT NULL,
  MPL_PARAMETRO      VARCHAR(50),
  CONSTRAINT FK_MPL_MOC FOREIGN KEY (MPL_MOC_ID) REFERENCES MA_OPERADORES_X_CAMPO (MOC_ID)
);

/* One row per criterion of a mailing, written with the mailing's card. */
CREATE TABLE MA_MAI_LINEAS (
  MLI_ID               BIGINT NOT NULL PRIMARY KEY,
  MLI_MAI_ID           BIGINT NOT NULL,
  MLI_MCT_ID           BIGINT,
  MLI_MCA_ID           BIGINT,
  MLI_MOP_ID           BIGINT,
  MLI_MTP_ID           BIGINT,
  MLI_PARAMETRO        VARCHAR(50),
  MLI_PARAMETRO_VALOR  BIGINT,
  CONSTRAINT FK_MLI_MAI FOREIGN KEY (MLI_MAI_ID) REFERENCES MA_MAILINGS (MAI_ID) ON DELETE CASCADE
);
CREATE INDEX IX_MLI_MAI ON MA_MAI_LINEAS (MLI_MAI_ID);
COMMIT;

/* The recipients: the key comes from the database, the follow-up flags start at 0. A mailing's
   recipients go with it through MAI_Eliminar. */
ALTER TABLE CL_MAILINGS ALTER MCL_RESPUESTA SET NOT NULL;
ALTER TABLE CL_MAILINGS ALTER MCL_VENTA SET NOT NULL;
ALTER TABLE CL_MAILINGS ALTER MCL_DEVUELTO SET NOT NULL;
ALTER TABLE PR_PRODUCTOS ADD CONSTRAINT FK_PRD_PROM_MAI FOREIGN KEY (PRD_PROM_MAI_ID) REFERENCES MA_MAILINGS (MAI_ID);
COMMIT;

CREATE GENERATOR MA_MAILINGS_GEN;
CREATE GENERATOR MA_MAI_LINEAS_GEN;
CREATE EXCEPTION MA_CATALOGO_SOLO_ADMINISTRADOR 'El catálogo de criterios de los mailings sólo lo modifica el administrador de la base de datos';
COMMIT;

SET TERM ^ ;
CREATE PROCEDURE MA_MAILINGS_AutoInc
RETURNS (NOU_VALOR BIGINT)
AS
BEGIN
  NOU_VALOR = GEN_ID(MA_MAILINGS_GEN, 1);
END^

CREATE PROCEDURE MA_MAI_LINEAS_AutoInc
RETURNS (NOU_VALOR BIGINT)
AS
BEGIN
  NOU_VALOR = GEN_ID(MA_MAI_LINEAS_GEN, 1);
END^

/* A recipient's key, as the other keys the database makes: gen × 100 + the site. */
CREATE TRIGGER CL_MAILINGS_BI FOR CL_MAILINGS ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.MCL_ID IS NULL) THEN
    NEW.MCL_ID = GEN_ID(CL_MAILINGS_GEN, 1) * 100 + COALESCE((SELECT FIRST 1 CFG_RUB_ID FROM AX_CONFIG), 1);
END^

CREATE TRIGGER MA_OPERADORES_X_CAMPO_BIUD FOR MA_OPERADORES_X_CAMPO ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (CURRENT_ROLE IN ('APLICACION', 'ACTUALIZACION')) THEN EXCEPTION MA_CATALOGO_SOLO_ADMINISTRADOR;
END^

CREATE TRIGGER MA_TIPOS_PARAMETRO_BIUD FOR MA_TIPOS_PARAMETRO ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (CURRENT_ROLE IN ('APLICACION', 'ACTUALIZACION')) THEN EXCEPTION MA_CATALOGO_SOLO_ADMINISTRADOR;
END^

/* Deletes a mailing with its criteria and recipients. Its vouchers no sale has taken go with it;
   those a sale took stay, no longer marked with the mailing. A key that names no mailing (the
   lists' pending rows carry negative keys) deletes nothing. */
CREATE PROCEDURE MAI_Eliminar (MAI_ID BIGINT)
AS
BEGIN
  IF (MAI_ID IS NULL OR MAI_ID <= 0) THEN EXIT;
  DELETE FROM PR_PRODUCTOS P WHERE P.PRD_PROM_MAI_ID = :MAI_ID AND P.PRD_PRG_ID = 8
    AND NOT EXISTS (SELECT 1 FROM VT_PRODUCTOS L WHERE L.VPR_PRD_ID = P.ID);
  UPDATE PR_PRODUCTOS SET PRD_PROM_MAI_ID = NULL WHERE PRD_PROM_MAI_ID = :MAI_ID;
  DELETE FROM CL_MAILINGS WHERE MCL_MAI_ID = :MAI_ID;
  DELETE FROM MA_MAI_LINEAS WHERE MLI_MAI_ID = :MAI_ID;
  DELETE FROM MA_MAILINGS WHERE MAI_ID = :MAI_ID;
END^
SET TERM ; ^
COMMIT;

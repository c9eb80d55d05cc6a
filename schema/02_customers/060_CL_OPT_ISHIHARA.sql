/* The pseudo-isochromatic plates of the colour-vision test (database content, read only by the
   program): number in the order shown, what a normal and a colour-deficient eye see, the plate
   as a GIF picture, and up to five answers of which the first is the right one. */
CREATE TABLE AX_ISHIHARA (
  ISI_ID        BIGINT NOT NULL PRIMARY KEY,
  ISI_NUMERO    INTEGER,
  ISI_TEXTO     VARCHAR(512),
  ISI_IMAGEN    BLOB SUB_TYPE 0,
  ISI_OPCION_1  VARCHAR(50),
  ISI_OPCION_2  VARCHAR(50),
  ISI_OPCION_3  VARCHAR(50),
  ISI_OPCION_4  VARCHAR(50),
  ISI_OPCION_5  VARCHAR(50)
);

/* The answers of one examination: per plate the option (1 to 5) given with each eye, empty
   while that eye was not asked. Deleted with the examination. */
CREATE TABLE CL_OPT_ISHIHARA (
  OIS_OPT_ID     BIGINT NOT NULL,
  OIS_ISI_ID     BIGINT NOT NULL,
  OIS_OD_OPCION  SMALLINT,
  OIS_OI_OPCION  SMALLINT,
  CONSTRAINT PK_CL_OPT_ISHIHARA PRIMARY KEY (OIS_OPT_ID, OIS_ISI_ID),
  CONSTRAINT FK_CL_OPT_ISHIHARA_OPT FOREIGN KEY (OIS_OPT_ID) REFERENCES CL_OPTOMETRIAS (ID) ON DELETE CASCADE,
  CONSTRAINT FK_CL_OPT_ISHIHARA_ISI FOREIGN KEY (OIS_ISI_ID) REFERENCES AX_ISHIHARA (ISI_ID) ON DELETE CASCADE
);
CREATE EXCEPTION CL_OPCION_ISHIHARA 'La respuesta de la lámina debe ser una de sus opciones (1 a 5)';
COMMIT;

SET TERM ^ ;
/* Records one answer of the colour-vision test.
   In:  OPT_ID the examination, ISI_ID the plate, OD = 1 for the right eye or OI = 1 for the left
        one, OPCION the option answered (1 to 5).
   Effect: the pair's row exists afterwards; OIS_OD_OPCION := OPCION when OD = 1, OIS_OI_OPCION :=
        OPCION when OI = 1; the other eye's answer is left as it was. An option outside 1 to 5 is
        refused. */
CREATE PROCEDURE OIS_ISHIHARA_Resultado (OPT_ID BIGINT, ISI_ID BIGINT, OD SMALLINT, OI SMALLINT, OPCION INTEGER)
AS
BEGIN
  IF (OPCION IS NULL OR OPCION < 1 OR OPCION > 5) THEN
    EXCEPTION CL_OPCION_ISHIHARA;
  IF (NOT EXISTS (SELECT 1 FROM CL_OPT_ISHIHARA WHERE OIS_OPT_ID = :OPT_ID AND OIS_ISI_ID = :ISI_ID)) THEN
    INSERT INTO CL_OPT_ISHIHARA (OIS_OPT_ID, OIS_ISI_ID) VALUES (:OPT_ID, :ISI_ID);
  IF (OD = 1) THEN
    UPDATE CL_OPT_ISHIHARA SET OIS_OD_OPCION = :OPCION WHERE OIS_OPT_ID = :OPT_ID AND OIS_ISI_ID = :ISI_ID;
  IF (OI = 1) THEN
    UPDATE CL_OPT_ISHIHARA SET OIS_OI_OPCION = :OPCION WHERE OIS_OPT_ID = :OPT_ID AND OIS_ISI_ID = :ISI_ID;
END^
SET TERM ; ^
COMMIT;

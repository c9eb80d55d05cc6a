/* Keratometry records: the contact-lens examination of a customer on one day (both eyes;
   every OD column has its OI twin): manual and automatic keratometer, tear film, distances, the
   subjective refraction carried from the latest optometry, the lens prescribed, the outcome of
   its fitting, the care product and comments. Radii in mm, powers in dioptres, axes in whole
   degrees; decimals are NUMERIC(15,8). Meridian 1 is the H column, meridian 2 the V column. */
CREATE TABLE CL_QUERATOMETRIAS (
  ID                                 BIGINT NOT NULL PRIMARY KEY,
  ID_EMPRESA                         BIGINT,
  QUE_CLI_ID                         BIGINT NOT NULL,
  QUE_EPL_ID                         BIGINT,
  QUE_OFT_ID                         BIGINT,
  QUE_FECHA                          TIMESTAMP,
  QUE_PROXIMA_VISITA                 TIMESTAMP,
  /* Subjective refraction of the optometry dated QUE_OPT_FECHA */
  QUE_OPT_FECHA                      TIMESTAMP,
  QUE_OPT_OD_EJE                     INTEGER,
  QUE_OPT_OD_CILINDRO                NUMERIC(15,8),
  QUE_OPT_OD_ESFERA                  NUMERIC(15,8),
  QUE_OPT_OD_ADICION                 NUMERIC(15,8),
  QUE_OPT_OD_AV_CON                  VARCHAR(50),
  QUE_OPT_OD_AV_SIN                  VARCHAR(50),
  QUE_OPT_OD_AV_CERCA                VARCHAR(50),
  QUE_OPT_OI_EJE                     INTEGER,
  QUE_OPT_OI_CILINDRO                NUMERIC(15,8),
  QUE_OPT_OI_ESFERA                  NUMERIC(15,8),
  QUE_OPT_OI_ADICION                 NUMERIC(15,8),
  QUE_OPT_OI_AV_CON                  VARCHAR(50),
  QUE_OPT_OI_AV_SIN                  VARCHAR(50),
  QUE_OPT_OI_AV_CERCA                VARCHAR(50),
  QUE_OPT_AV_BINOCULAR_CON           VARCHAR(50),
  QUE_OPT_AV_BINOCULAR_SIN           VARCHAR(50),
  QUE_OPT_AV_BINOCULAR_CERCA         VARCHAR(50),
  /* Manual keratometer */
  QUE_OD_RADIO_H                     NUMERIC(15,8),
  QUE_OD_POT_H                       NUMERIC(15,8),
  QUE_OD_EJE_H                       INTEGER,
  QUE_OD_RADIO_V                     NUMERIC(15,8),
  QUE_OD_POT_V                       NUMERIC(15,8),
  QUE_OD_EJE_V                       INTEGER,
  QUE_OI_RADIO_H                     NUMERIC(15,8),
  QUE_OI_POT_H                       NUMERIC(15,8),
  QUE_OI_EJE_H                       INTEGER,
  QUE_OI_RADIO_V                     NUMERIC(15,8),
  QUE_OI_POT_V                       NUMERIC(15,8),
  QUE_OI_EJE_V                       INTEGER,
  /* Auto-keratometer: the means and the astigmatism are worked out from the two meridians */
  QUE_AUTO_OD_RADIO_H                NUMERIC(15,8),
  QUE_AUTO_OD_RADIO_V                NUMERIC(15,8),
  QUE_AUTO_OD_RADIO_AVE              NUMERIC(15,8),
  QUE_AUTO_OD_POT_H                  NUMERIC(15,8),
  QUE_AUTO_OD_POT_V                  NUMERIC(15,8),
  QUE_AUTO_OD_POT_AVE                NUMERIC(15,8),
  QUE_AUTO_OD_EJE_H                  INTEGER,
  QUE_AUTO_OD_EJE_V                  INTEGER,
  QUE_AUTO_OD_EJE_AVE                INTEGER,
  QUE_AUTO_OD_ASTIGMATISMO           NUMERIC(15,8),
  QUE_AUTO_OI_RADIO_H                NUMERIC(15,8),
  QUE_AUTO_OI_RADIO_V                NUMERIC(15,8),
  QUE_AUTO_OI_RADIO_AVE              NUMERIC(15,8),
  QUE_AUTO_OI_POT_H                  NUMERIC(15,8),
  QUE_AUTO_OI_POT_V                  NUMERIC(15,8),
  QUE_AUTO_OI_POT_AVE                NUMERIC(15,8),
  QUE_AUTO_OI_EJE_H                  INTEGER,
  QUE_AUTO_OI_EJE_V                  INTEGER,
  QUE_AUTO_OI_EJE_AVE                INTEGER,
  QUE_AUTO_OI_ASTIGMATISMO           NUMERIC(15,8),
  /* Tear film (Schirmer, break-up time) and corneal, pupil and eyelid distances */
  QUE_OD_SCHIRMER                    INTEGER,
  QUE_OD_BUT                         INTEGER,
  QUE_OD_IRIS                        NUMERIC(15,8),
  QUE_OD_PUPILA                      NUMERIC(15,8),
  QUE_OD_PARPADOS                    NUMERIC(15,8),
  QUE_OI_SCHIRMER                    INTEGER,
  QUE_OI_BUT                         INTEGER,
  QUE_OI_IRIS                        NUMERIC(15,8),
  QUE_OI_PUPILA                      NUMERIC(15,8),
  QUE_OI_PARPADOS                    NUMERIC(15,8),
  /* Lens prescribed per eye; its replacement every CANTIDAD units of AX_INTERVALOS */
  QUE_PRD_OD_PRV_ID                  BIGINT,
  QUE_PRD_OD_MAR_ID                  BIGINT,
  QUE_PRD_OD_PRS_ID                  BIGINT,
  QUE_PRD_OD_CURVA_BASE              NUMERIC(15,8),
  QUE_PRD_OD_DIAMETRO                NUMERIC(15,8),
  QUE_PRD_OD_ZONA_OPTICA             NUMERIC(15,8),
  QUE_PRD_OD_ESPESOR_CENTRAL         NUMERIC(15,8),
  QUE_PRD_OD_HIDRATACION             INTEGER,
  QUE_PRD_OD_ESFERA                  NUMERIC(15,8),
  QUE_PRD_OD_CILINDRO                NUMERIC(15,8),
  QUE_PRD_OD_ADICION                 NUMERIC(15,8),
  QUE_PRD_OD_EJE                     INTEGER,
  QUE_PRD_OD_REPOSICION_CANTIDAD     INTEGER,
  QUE_PRD_OD_REPOSICION_TIPO         INTEGER,
  QUE_PRD_OD_REPOSICION_FECHA        TIMESTAMP,
  QUE_PRD_OI_PRV_ID                  BIGINT,
  QUE_PRD_OI_MAR_ID                  BIGINT,
  QUE_PRD_OI_PRS_ID                  BIGINT,
  QUE_PRD_OI_CURVA_BASE              NUMERIC(15,8),
  QUE_PRD_OI_DIAMETRO                NUMERIC(15,8),
  QUE_PRD_OI_ZONA_OPTICA             NUMERIC(15,8),
  QUE_PRD_OI_ESPESOR_CENTRAL         NUMERIC(15,8),
  QUE_PRD_OI_HIDRATACION             INTEGER,
  QUE_PRD_OI_ESFERA                  NUMERIC(15,8),
  QUE_PRD_OI_CILINDRO                NUMERIC(15,8),
  QUE_PRD_OI_ADICION                 NUMERIC(15,8),
  QUE_PRD_OI_EJE                     INTEGER,
  QUE_PRD_OI_REPOSICION_CANTIDAD     INTEGER,
  QUE_PRD_OI_REPOSICION_TIPO         INTEGER,
  QUE_PRD_OI_REPOSICION_FECHA        TIMESTAMP,
  /* Outcome of the fitting per eye: a type of CL_ADA_TIPOS (4 = others, described in OTROS) */
  QUE_ADAPT_OD_TIPO                  INTEGER,
  QUE_ADAPT_OD_OTROS                 VARCHAR(50),
  QUE_ADAPT_OD_AV_LEJOS              VARCHAR(50),
  QUE_ADAPT_OD_AV_CERCA              VARCHAR(50),
  QUE_ADAPT_OD_EJE_TORICA            VARCHAR(50),
  QUE_ADAPT_OI_TIPO                  INTEGER,
  QUE_ADAPT_OI_OTROS                 VARCHAR(50),
  QUE_ADAPT_OI_AV_LEJOS              VARCHAR(50),
  QUE_ADAPT_OI_AV_CERCA              VARCHAR(50),
  QUE_ADAPT_OI_EJE_TORICA            VARCHAR(50),
  /* Care product recommended (a product of the care category) and comments */
  QUE_MANT_PRD_ID                    BIGINT,
  QUE_MANT_COMENTARIOS               BLOB SUB_TYPE TEXT,
  QUE_OBSERVACIONES                  BLOB SUB_TYPE TEXT,
  CONSTRAINT FK_QUE_CLI FOREIGN KEY (QUE_CLI_ID) REFERENCES CL_CLIENTES (ID),
  CONSTRAINT FK_QUE_EPL FOREIGN KEY (QUE_EPL_ID) REFERENCES AX_EMPLEADOS (ID),
  CONSTRAINT FK_QUE_OFT FOREIGN KEY (QUE_OFT_ID) REFERENCES AX_OFTALMOLOGOS (OFT_ID)
);
CREATE GENERATOR CL_QUERATOMETRIAS_GEN;

/* Fitting types of a contact lens on the eye; 4 is "others", described in the record's own text. */
CREATE TABLE CL_ADA_TIPOS (
  ADT_ID    INTEGER NOT NULL PRIMARY KEY,
  ADT_TIPO  VARCHAR(50)
);
INSERT INTO CL_ADA_TIPOS (ADT_ID, ADT_TIPO) VALUES (1, 'Óptima');
INSERT INTO CL_ADA_TIPOS (ADT_ID, ADT_TIPO) VALUES (2, 'Plana');
INSERT INTO CL_ADA_TIPOS (ADT_ID, ADT_TIPO) VALUES (3, 'Cerrada');
INSERT INTO CL_ADA_TIPOS (ADT_ID, ADT_TIPO) VALUES (4, 'Otros');
COMMIT;

SET TERM ^ ;
/* Next value of the keratometry sequence. */
CREATE PROCEDURE CL_QUERATOMETRIAS_AutoInc RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(CL_QUERATOMETRIAS_GEN, 1);
END^

/* CLI_UltimaQueratometria: the customer's latest keratometry, the one routine every reader of
   "the latest keratometry" uses.
   In:  CLI_ID.
   Out: no row when the customer has none; else one row, ID and QUE_FECHA of the record with
        the greatest QUE_FECHA and, among those of that moment, the greatest ID. A record
        without date is older than any dated one. */
CREATE PROCEDURE CLI_UltimaQueratometria (CLI_ID BIGINT) RETURNS (ID BIGINT, QUE_FECHA TIMESTAMP)
AS
BEGIN
  FOR SELECT FIRST 1 Q.ID, Q.QUE_FECHA FROM CL_QUERATOMETRIAS Q
       WHERE Q.QUE_CLI_ID = :CLI_ID
       ORDER BY Q.QUE_FECHA DESC NULLS LAST, Q.ID DESC
        INTO :ID, :QUE_FECHA
  DO SUSPEND;
END^

/* CLI_Resumen as in the optometry script, now with the date of the latest keratometry:
   ULTIMAQUERATOMETRIA is the QUE_FECHA of CLI_UltimaQueratometria, empty without one. */
CREATE OR ALTER PROCEDURE CLI_Resumen (CLI_ID BIGINT)
RETURNS (PTESENTREGA INTEGER, IMPORTEPTE NUMERIC(15,2), ULTIMAOPTOMETRIA TIMESTAMP,
         ULTIMAQUERATOMETRIA TIMESTAMP, ULTIMACONTACTOLOGIA TIMESTAMP)
AS
BEGIN
  SELECT COUNT(*) FROM VT_VENTAS
   WHERE VTA_CLI_ID = :CLI_ID AND VTA_VENTA = 1 AND COALESCE(VTA_OCULTO, 0) = 0 AND COALESCE(VTA_ANULADA, 0) = 0
     AND COALESCE(VTA_ENCARGO_NO_SEGUIMIENTO, 0) = 0 AND VTA_ENCARGO_FECHA_ENTREGA IS NULL
    INTO :PTESENTREGA;
  SELECT COALESCE(SUM(VTA_IMPORTE_PENDIENTE), 0) FROM VT_VENTAS
   WHERE VTA_CLI_ID = :CLI_ID AND VTA_VENTA = 1 AND COALESCE(VTA_OCULTO, 0) = 0 AND COALESCE(VTA_ANULADA, 0) = 0
    INTO :IMPORTEPTE;
  ULTIMAOPTOMETRIA = NULL;
  SELECT OPT_FECHA FROM CLI_UltimaOptometria(:CLI_ID) INTO :ULTIMAOPTOMETRIA;
  ULTIMAQUERATOMETRIA = NULL;
  SELECT QUE_FECHA FROM CLI_UltimaQueratometria(:CLI_ID) INTO :ULTIMAQUERATOMETRIA;
  ULTIMACONTACTOLOGIA = NULL;
  SUSPEND;
END^
SET TERM ; ^
COMMIT;

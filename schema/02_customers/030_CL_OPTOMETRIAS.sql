/* Optometry examinations: one row per visit of a customer (both eyes; every OD column has
   its OI twin), with its eye-pressure measurements as child rows.
   Dioptres, millimetres, centimetres and prism dioptres are NUMERIC(15,8); axes are whole
   degrees; acuities and prescription prisms are free text in the shop's own notation; test
   flags are 0 or 1, never empty. */
CREATE TABLE CL_OPTOMETRIAS (
  ID                                 BIGINT NOT NULL PRIMARY KEY,
  ID_EMPRESA                         BIGINT,
  OPT_CLI_ID                         BIGINT NOT NULL,
  OPT_EPL_ID                         BIGINT,
  OPT_OFT_ID                         BIGINT,
  OPT_FECHA                          TIMESTAMP,
  OPT_PROXIMA_VISITA                 TIMESTAMP,
  OPT_CODIGO_TRASPASO                INTEGER,
  OPT_OBSERVACIONES                  BLOB SUB_TYPE TEXT,
  /* Prescription: spheres and cylinders in dioptres, axes in degrees, acuities and prism as
     typed; the two distances of the near and intermediate test in cm */
  OPT_OD_LEJOS                       NUMERIC(15,8),
  OPT_OD_CILINDRO                    NUMERIC(15,8),
  OPT_OD_EJE                         INTEGER,
  OPT_OD_CERCA                       NUMERIC(15,8),
  OPT_OD_MEDIA                       NUMERIC(15,8),
  OPT_OD_ADICION                     NUMERIC(15,8),
  OPT_OD_PRISMA                      VARCHAR(50),
  OPT_OD_AV_CON                      VARCHAR(50),
  OPT_OD_AV_CON_CERCA                VARCHAR(50),
  OPT_OI_LEJOS                       NUMERIC(15,8),
  OPT_OI_CILINDRO                    NUMERIC(15,8),
  OPT_OI_EJE                         INTEGER,
  OPT_OI_CERCA                       NUMERIC(15,8),
  OPT_OI_MEDIA                       NUMERIC(15,8),
  OPT_OI_ADICION                     NUMERIC(15,8),
  OPT_OI_PRISMA                      VARCHAR(50),
  OPT_OI_AV_CON                      VARCHAR(50),
  OPT_OI_AV_CON_CERCA                VARCHAR(50),
  OPT_AV_CON_BINOCULAR               VARCHAR(50),
  OPT_AV_CON_BINOCULAR_CERCA         VARCHAR(50),
  OPT_ADICION_DISTANCIA              INTEGER,
  OPT_MEDIA_DISTANCIA                INTEGER,
  /* Acuity without correction */
  OPT_OD_AV_SIN                      VARCHAR(50),
  OPT_OD_AV_SIN_CERCA                VARCHAR(50),
  OPT_OD_AV_AE                       VARCHAR(50),
  OPT_OI_AV_SIN                      VARCHAR(50),
  OPT_OI_AV_SIN_CERCA                VARCHAR(50),
  OPT_OI_AV_AE                       VARCHAR(50),
  OPT_AV_SIN_BINOCULAR               VARCHAR(50),
  OPT_AV_SIN_BINOCULAR_CERCA         VARCHAR(50),
  OPT_AV_AE_BINOCULAR                VARCHAR(50),
  /* Retinoscopy: the two meridians and the refraction worked out from them */
  OPT_OD_POTENCIA_H                  NUMERIC(15,8),
  OPT_OD_EJE_H                       INTEGER,
  OPT_OD_POTENCIA_V                  NUMERIC(15,8),
  OPT_OD_EJE_V                       INTEGER,
  OPT_OD_LEJOS_RETINO                NUMERIC(15,8),
  OPT_OD_CILINDRO_RETINO             NUMERIC(15,8),
  OPT_OD_EJE_RETINO                  INTEGER,
  OPT_OI_POTENCIA_H                  NUMERIC(15,8),
  OPT_OI_EJE_H                       INTEGER,
  OPT_OI_POTENCIA_V                  NUMERIC(15,8),
  OPT_OI_EJE_V                       INTEGER,
  OPT_OI_LEJOS_RETINO                NUMERIC(15,8),
  OPT_OI_CILINDRO_RETINO             NUMERIC(15,8),
  OPT_OI_EJE_RETINO                  INTEGER,
  /* Autorefractometer */
  OPT_OD_LEJOS_AUTO                  NUMERIC(15,8),
  OPT_OD_CILINDRO_AUTO               NUMERIC(15,8),
  OPT_OD_EJE_AUTO                    INTEGER,
  OPT_OI_LEJOS_AUTO                  NUMERIC(15,8),
  OPT_OI_CILINDRO_AUTO               NUMERIC(15,8),
  OPT_OI_EJE_AUTO                    INTEGER,
  /* Keratometer: corneal radius in mm, power in dioptres */
  OPT_QUERATO_OD_RADIO               NUMERIC(15,8),
  OPT_QUERATO_OD_POTENCIA            NUMERIC(15,8),
  OPT_QUERATO_OD_CILINDRO            NUMERIC(15,8),
  OPT_QUERATO_OD_EJE                 INTEGER,
  OPT_QUERATO_OI_RADIO               NUMERIC(15,8),
  OPT_QUERATO_OI_POTENCIA            NUMERIC(15,8),
  OPT_QUERATO_OI_CILINDRO            NUMERIC(15,8),
  OPT_QUERATO_OI_EJE                 INTEGER,
  /* Subjective refraction; OPT_OJO_DOMINANTE is 'Derecho' or 'Izquierdo' */
  OPT_SUBJ_OD_ESFERA                 NUMERIC(15,8),
  OPT_SUBJ_OD_CILINDRO               NUMERIC(15,8),
  OPT_SUBJ_OD_EJE                    INTEGER,
  OPT_SUBJ_OD_CERCA                  NUMERIC(15,8),
  OPT_SUBJ_OD_MEDIA                  NUMERIC(15,8),
  OPT_SUBJ_OD_ADICION                NUMERIC(15,8),
  OPT_SUBJ_OD_PRISMA                 VARCHAR(50),
  OPT_SUBJ_OD_AV                     VARCHAR(50),
  OPT_SUBJ_OD_AV_CERCA               VARCHAR(50),
  OPT_SUBJ_OI_ESFERA                 NUMERIC(15,8),
  OPT_SUBJ_OI_CILINDRO               NUMERIC(15,8),
  OPT_SUBJ_OI_EJE                    INTEGER,
  OPT_SUBJ_OI_CERCA                  NUMERIC(15,8),
  OPT_SUBJ_OI_MEDIA                  NUMERIC(15,8),
  OPT_SUBJ_OI_ADICION                NUMERIC(15,8),
  OPT_SUBJ_OI_PRISMA                 VARCHAR(50),
  OPT_SUBJ_OI_AV                     VARCHAR(50),
  OPT_SUBJ_OI_AV_CERCA               VARCHAR(50),
  OPT_SUBJ_AV_BINOCULAR              VARCHAR(50),
  OPT_SUBJ_AV_BINOCULAR_CERCA        VARCHAR(50),
  OPT_SUBJ_ADICION_DISTANCIA         INTEGER,
  OPT_SUBJ_MEDIA_DISTANCIA           INTEGER,
  OPT_OJO_DOMINANTE                  VARCHAR(20),
  /* Lensometry: the customer's current glasses, made on OPT_LENSO_FECHA */
  OPT_LENSO_OD_ESFERA                NUMERIC(15,8),
  OPT_LENSO_OD_CILINDRO              NUMERIC(15,8),
  OPT_LENSO_OD_EJE                   INTEGER,
  OPT_LENSO_OD_CERCA                 NUMERIC(15,8),
  OPT_LENSO_OD_MEDIA                 NUMERIC(15,8),
  OPT_LENSO_OD_ADICION               NUMERIC(15,8),
  OPT_LENSO_OD_PRISMA                VARCHAR(50),
  OPT_LENSO_OD_AV                    VARCHAR(50),
  OPT_LENSO_OD_AV_CERCA              VARCHAR(50),
  OPT_LENSO_OI_ESFERA                NUMERIC(15,8),
  OPT_LENSO_OI_CILINDRO              NUMERIC(15,8),
  OPT_LENSO_OI_EJE                   INTEGER,
  OPT_LENSO_OI_CERCA                 NUMERIC(15,8),
  OPT_LENSO_OI_MEDIA                 NUMERIC(15,8),
  OPT_LENSO_OI_ADICION               NUMERIC(15,8),
  OPT_LENSO_OI_PRISMA                VARCHAR(50),
  OPT_LENSO_OI_AV                    VARCHAR(50),
  OPT_LENSO_OI_AV_CERCA              VARCHAR(50),
  OPT_LENSO_AV_BINOCULAR             VARCHAR(50),
  OPT_LENSO_AV_BINOCULAR_CERCA       VARCHAR(50),
  OPT_LENSO_FECHA                    TIMESTAMP,
  OPT_LENSO_PRS_ID                   BIGINT,
  OPT_LENSO_MAT_ID                   BIGINT,
  /* Distances in mm: naso-pupillary per eye, interpupillary (far and near) */
  OPT_OD_NP_LEJOS                    NUMERIC(15,8),
  OPT_OD_NP_CERCA                    NUMERIC(15,8),
  OPT_OI_NP_LEJOS                    NUMERIC(15,8),
  OPT_OI_NP_CERCA                    NUMERIC(15,8),
  OPT_IP_LEJOS                       NUMERIC(15,8),
  OPT_IP_CERCA                       NUMERIC(15,8),
  /* Structured prism: axis, power, base (AX_BASES_PRISMA) */
  OPT_OD_EJE_PRISMA                  INTEGER,
  OPT_OD_POT_PRISMA                  NUMERIC(15,8),
  OPT_OD_BASE_PRISMA                 BIGINT,
  OPT_OI_EJE_PRISMA                  INTEGER,
  OPT_OI_POT_PRISMA                  NUMERIC(15,8),
  OPT_OI_BASE_PRISMA                 BIGINT,
  /* Cover test: tropias (type in AX_TROPIAS) and phorias without (SC) and with (CC) correction
     (type in AX_FORIAS) */
  OPT_OD_TROPIA                      NUMERIC(15,8),
  OPT_OD_TROPIA_ID                   BIGINT,
  OPT_OI_TROPIA                      NUMERIC(15,8),
  OPT_OI_TROPIA_ID                   BIGINT,
  OPT_FORIA_SC_LEJOS                 NUMERIC(15,8),
  OPT_FORIA_SC_CERCA                 NUMERIC(15,8),
  OPT_FORIA_CC_LEJOS                 NUMERIC(15,8),
  OPT_FORIA_CC_CERCA                 NUMERIC(15,8),
  OPT_FORIA_ID_SC_LEJOS              BIGINT,
  OPT_FORIA_ID_SC_CERCA              BIGINT,
  OPT_FORIA_ID_CC_LEJOS              BIGINT,
  OPT_FORIA_ID_CC_CERCA              BIGINT,
  /* Preliminary tests: near point of convergence (cm), pupils, motility, fields, Amsler grid */
  OPT_PPC_ROTURA                     NUMERIC(15,8),
  OPT_PPC_RECOBRO                    NUMERIC(15,8),
  OPT_PPC_HNL                        SMALLINT DEFAULT 0 NOT NULL,
  OPT_PUP_IGUALES                    SMALLINT DEFAULT 0 NOT NULL,
  OPT_PUP_REDONDAS                   SMALLINT DEFAULT 0 NOT NULL,
  OPT_PUP_LUZ                        SMALLINT DEFAULT 0 NOT NULL,
  OPT_PUP_MG_NEGATIVO                SMALLINT DEFAULT 0 NOT NULL,
  OPT_PUP_MG_POSITIVO                SMALLINT DEFAULT 0 NOT NULL,
  OPT_PUP_OD                         NUMERIC(15,8),
  OPT_PUP_OI                         NUMERIC(15,8),
  OPT_MO_SPEC                        SMALLINT DEFAULT 0 NOT NULL,
  OPT_MO_PROBLEMAS                   BLOB SUB_TYPE TEXT,
  OPT_CC_OD_COMPLETO                 SMALLINT DEFAULT 0 NOT NULL,
  OPT_CC_OD_RESTINGIDO               BLOB SUB_TYPE TEXT,
  OPT_RA_OD_NORMAL                   SMALLINT DEFAULT 0 NOT NULL,
  OPT_RA_OD_ANOMALIAS                BLOB SUB_TYPE TEXT,
  OPT_CC_OI_COMPLETO                 SMALLINT DEFAULT 0 NOT NULL,
  OPT_CC_OI_RESTINGIDO               BLOB SUB_TYPE TEXT,
  OPT_RA_OI_NORMAL                   SMALLINT DEFAULT 0 NOT NULL,
  OPT_RA_OI_ANOMALIAS                BLOB SUB_TYPE TEXT,
  /* Accommodative tests: push-up distance (cm) and power, minus lenses, flippers and far-near
     cycles per minute, relative accommodation, posture */
  OPT_AA_PA_OD_DISTANCIA             NUMERIC(15,8),
  OPT_AA_PA_OD_POTENCIA              NUMERIC(15,8),
  OPT_AA_LN_OD                       NUMERIC(15,8),
  OPT_AA_LN_OD_TOTAL                 NUMERIC(15,8),
  OPT_AA_PA_OI_DISTANCIA             NUMERIC(15,8),
  OPT_AA_PA_OI_POTENCIA              NUMERIC(15,8),
  OPT_AA_LN_OI                       NUMERIC(15,8),
  OPT_AA_LN_OI_TOTAL                 NUMERIC(15,8),
  OPT_FA_FL_OD                       INTEGER,
  OPT_FA_FL_OI                       INTEGER,
  OPT_FA_FL_AO                       INTEGER,
  OPT_FA_LC_OD                       INTEGER,
  OPT_FA_LC_OI                       INTEGER,
  OPT_ARN                            NUMERIC(15,8),
  OPT_ARP                            NUMERIC(15,8),
  OPT_MEM_OD                         NUMERIC(15,8),
  OPT_MEM_OI                         NUMERIC(15,8),
  OPT_CCF                            NUMERIC(15,8),
  /* Binocular tests: Von Graefe (VG) and Maddox rod (VM) deviations with their type (AX_FORIAS),
     fusional vergences in prism dioptres, vergence flexibility */
  OPT_VG_H_LEJOS_POT                 NUMERIC(15,8),
  OPT_VG_H_LEJOS_FOR_ID              BIGINT,
  OPT_VG_H_CERCA_POT                 NUMERIC(15,8),
  OPT_VG_H_CERCA_FOR_ID              BIGINT,
  OPT_VG_V_LEJOS_POT                 NUMERIC(15,8),
  OPT_VG_V_LEJOS_FOR_ID              BIGINT,
  OPT_VG_V_CERCA_POT                 NUMERIC(15,8),
  OPT_VG_V_CERCA_FOR_ID              BIGINT,
  OPT_VM_H_LEJOS_POT                 NUMERIC(15,8),
  OPT_VM_H_LEJOS_FOR_ID              BIGINT,
  OPT_VM_H_CERCA_POT                 NUMERIC(15,8),
  OPT_VM_H_CERCA_FOR_ID              BIGINT,
  OPT_VM_V_LEJOS_POT                 NUMERIC(15,8),
  OPT_VM_V_LEJOS_FOR_ID              BIGINT,
  OPT_VM_V_CERCA_POT                 NUMERIC(15,8),
  OPT_VM_V_CERCA_FOR_ID              BIGINT,
  OPT_DIV_LEJOS_ROT                  NUMERIC(15,8),
  OPT_DIV_LEJOS_REC                  NUMERIC(15,8),
  OPT_CON_LEJOS_BORR                 NUMERIC(15,8),
  OPT_CON_LEJOS_ROT                  NUMERIC(15,8),
  OPT_CON_LEJOS_REC                  NUMERIC(15,8),
  OPT_DIV_CERCA_BORR                 NUMERIC(15,8),
  OPT_DIV_CERCA_ROT                  NUMERIC(15,8),
  OPT_DIV_CERCA_REC                  NUMERIC(15,8),
  OPT_CON_CERCA_BORR                 NUMERIC(15,8),
  OPT_CON_CERCA_ROT                  NUMERIC(15,8),
  OPT_CON_CERCA_REC                  NUMERIC(15,8),
  OPT_SUP_LEJOS_ROT                  NUMERIC(15,8),
  OPT_SUP_LEJOS_REC                  NUMERIC(15,8),
  OPT_SUP_CERCA_ROT                  NUMERIC(15,8),
  OPT_SUP_CERCA_REC                  NUMERIC(15,8),
  OPT_INF_LEJOS_ROT                  NUMERIC(15,8),
  OPT_INF_LEJOS_REC                  NUMERIC(15,8),
  OPT_INF_CERCA_ROT                  NUMERIC(15,8),
  OPT_INF_CERCA_REC                  NUMERIC(15,8),
  OPT_FV_CICLOS                      INTEGER,
  /* Sensory tests: Worth four dots, stereopsis (seconds of arc), colour-vision plates answered
     and failed */
  OPT_WO_CERCA_PLANA                 SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_CERCA_SUP_OI                SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_CERCA_SUP_OD                SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_CERCA_ENDO                  SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_CERCA_EXO                   SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_LEJOS_PLANA                 SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_LEJOS_SUP_OI                SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_LEJOS_SUP_OD                SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_LEJOS_ENDO                  SMALLINT DEFAULT 0 NOT NULL,
  OPT_WO_LEJOS_EXO                   SMALLINT DEFAULT 0 NOT NULL,
  OPT_ES_TITMUS                      SMALLINT DEFAULT 0 NOT NULL,
  OPT_ES_RANDOT                      SMALLINT DEFAULT 0 NOT NULL,
  OPT_ES_LANG                        SMALLINT DEFAULT 0 NOT NULL,
  OPT_ES_MINUTOS_ARO                 INTEGER,
  OPT_VC_TEST_OD                     INTEGER,
  OPT_VC_FALLOS_OD                   INTEGER,
  OPT_VC_TEST_OI                     INTEGER,
  OPT_VC_FALLOS_OI                   INTEGER,
  /* Visual therapy: AC/A ratio and its divisor, accommodative failures, the accepted diagnoses */
  OPT_TV_ACA_LEJOS_RELACION          INTEGER,
  OPT_TV_ACA_LEJOS                   NUMERIC(15,8),
  OPT_TV_ACA_CERCA_RELACION          INTEGER,
  OPT_TV_ACA_CERCA                   NUMERIC(15,8),
  OPT_TV_ACO_FALLA_POSITIVO          SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_ACO_FALLA_NEGATIVO          SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_AA_INSUFICIENCIA            SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_AA_EXCESO                   SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_AA_INFLEXIBILIDAD           SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_AA_MAL_SOSTENIDA            SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_AV_FORIA_VERTICAL           SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_VG_EXCESO_DIVER             SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_VG_INSUF_CONVER             SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_VG_INSUF_DIVER              SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_VG_EXCESO_CONVER            SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_VG_ENDOFORIA_BASICA         SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_VG_EXOFORIA_BASICA          SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_VG_VISION_BIN_INEFICAZ      SMALLINT DEFAULT 0 NOT NULL,
  OPT_TV_OBSERVACIONES               BLOB SUB_TYPE TEXT,
  /* Anamnesis. The diabetes answers are (1,0,0) no, (0,1,0) type 1, (0,0,1) type 2, or all
     empty; hypertension and allergy 1 yes, 0 no, empty unknown. TRATAMIENTOS is spelt so */
  OPT_ANAMNESIS_MOTIVO               BLOB SUB_TYPE TEXT,
  OPT_ANAMNESIS_OCULAR               BLOB SUB_TYPE TEXT,
  OPT_ANAMNESIS_MEDICO               BLOB SUB_TYPE TEXT,
  OPT_ANAMNESIS_OCULAR_FAMILIAR      BLOB SUB_TYPE TEXT,
  OPT_ANAMNESIS_MEDICO_FAMILIAR      BLOB SUB_TYPE TEXT,
  OPT_ANAMENSIS_TRATAMIENTOS         VARCHAR(100),
  OPT_ANAMNESIS_DESCR_ALERGIA        VARCHAR(100),
  OPT_ANAMNESIS_DIABETIS_NO          SMALLINT,
  OPT_ANAMNESIS_DIABETIS_TIPO_1      SMALLINT,
  OPT_ANAMNESIS_DIABETIS_TIPO_2      SMALLINT,
  OPT_ANAMNESIS_HIPERTENSION         SMALLINT,
  OPT_ANAMNESIS_ALERGIA              SMALLINT,
  /* Pictures of the devices (JPEG bytes; fewer than 3 bytes count as none) with their comments:
     biomicroscopy, fundus, corneal topography, four per eye */
  OPT_BIOM_OD_1                      BLOB SUB_TYPE 0,
  OPT_BIOM_OD_2                      BLOB SUB_TYPE 0,
  OPT_BIOM_OD_3                      BLOB SUB_TYPE 0,
  OPT_BIOM_OD_4                      BLOB SUB_TYPE 0,
  OPT_BIOM_OI_1                      BLOB SUB_TYPE 0,
  OPT_BIOM_OI_2                      BLOB SUB_TYPE 0,
  OPT_BIOM_OI_3                      BLOB SUB_TYPE 0,
  OPT_BIOM_OI_4                      BLOB SUB_TYPE 0,
  OPT_BIOM_OBS_OD_1                  BLOB SUB_TYPE TEXT,
  OPT_BIOM_OBS_OD_2                  BLOB SUB_TYPE TEXT,
  OPT_BIOM_OBS_OD_3                  BLOB SUB_TYPE TEXT,
  OPT_BIOM_OBS_OD_4                  BLOB SUB_TYPE TEXT,
  OPT_BIOM_OBS_OI_1                  BLOB SUB_TYPE TEXT,
  OPT_BIOM_OBS_OI_2                  BLOB SUB_TYPE TEXT,
  OPT_BIOM_OBS_OI_3                  BLOB SUB_TYPE TEXT,
  OPT_BIOM_OBS_OI_4                  BLOB SUB_TYPE TEXT,
  OPT_FONDO_OD_1                     BLOB SUB_TYPE 0,
  OPT_FONDO_OD_2                     BLOB SUB_TYPE 0,
  OPT_FONDO_OD_3                     BLOB SUB_TYPE 0,
  OPT_FONDO_OD_4                     BLOB SUB_TYPE 0,
  OPT_FONDO_OI_1                     BLOB SUB_TYPE 0,
  OPT_FONDO_OI_2                     BLOB SUB_TYPE 0,
  OPT_FONDO_OI_3                     BLOB SUB_TYPE 0,
  OPT_FONDO_OI_4                     BLOB SUB_TYPE 0,
  OPT_FONDO_OBS_OD_1                 BLOB SUB_TYPE TEXT,
  OPT_FONDO_OBS_OD_2                 BLOB SUB_TYPE TEXT,
  OPT_FONDO_OBS_OD_3                 BLOB SUB_TYPE TEXT,
  OPT_FONDO_OBS_OD_4                 BLOB SUB_TYPE TEXT,
  OPT_FONDO_OBS_OI_1                 BLOB SUB_TYPE TEXT,
  OPT_FONDO_OBS_OI_2                 BLOB SUB_TYPE TEXT,
  OPT_FONDO_OBS_OI_3                 BLOB SUB_TYPE TEXT,
  OPT_FONDO_OBS_OI_4                 BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OD_1                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OD_2                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OD_3                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OD_4                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OI_1                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OI_2                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OI_3                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OI_4                BLOB SUB_TYPE 0,
  OPT_TOPOGRAFIA_OBS_OD_1            BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OBS_OD_2            BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OBS_OD_3            BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OBS_OD_4            BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OBS_OI_1            BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OBS_OI_2            BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OBS_OI_3            BLOB SUB_TYPE TEXT,
  OPT_TOPOGRAFIA_OBS_OI_4            BLOB SUB_TYPE TEXT,
  /* Page markers, kept by the trigger CL_OPTOMETRIAS_BIU from the row itself: 1 when the page
     holds data, else 0. Whatever a writer sends is replaced, so the card may carry them in
     memory. A page holds data when one of its own columns does: a number or a type is set, a
     flag is 1, a text or comment is not blank, a picture has 3 bytes or more. The phorias are
     shown on the preliminary page too but belong to the general page, and the visual-therapy
     divisors (1 on every new examination) are not data. */
  OPT_PRB_ANAMNESIS                  SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_PRELIMINARES               SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_ACOMODATIVAS               SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_BINOCULARES                SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_SENSORIALES                SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_TERAPIA_VISUAL             SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_BIOMICROSCOPIA             SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_FONDO_OCULAR               SMALLINT DEFAULT 0 NOT NULL,
  OPT_PRB_TOPOGRAFIA_CORNEAL         SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT FK_OPT_CLI FOREIGN KEY (OPT_CLI_ID) REFERENCES CL_CLIENTES (ID),
  CONSTRAINT FK_OPT_EPL FOREIGN KEY (OPT_EPL_ID) REFERENCES AX_EMPLEADOS (ID),
  CONSTRAINT FK_OPT_OFT FOREIGN KEY (OPT_OFT_ID) REFERENCES AX_OFTALMOLOGOS (OFT_ID)
);
CREATE GENERATOR CL_OPTOMETRIAS_GEN;

/* Eye pressure in mm Hg, measured at OTO_FECHA (to the minute); deleted with its examination. */
CREATE TABLE CL_OPT_TONOMETRIA (
  OTO_ID             BIGINT NOT NULL PRIMARY KEY,
  OTO_OPT_ID         BIGINT NOT NULL,
  OTO_FECHA          TIMESTAMP,
  OTO_OD_TONOMETRIA  NUMERIC(15,8),
  OTO_OI_TONOMETRIA  NUMERIC(15,8),
  CONSTRAINT FK_OTO_OPT FOREIGN KEY (OTO_OPT_ID) REFERENCES CL_OPTOMETRIAS (ID) ON DELETE CASCADE
);
CREATE GENERATOR CL_OPT_TONOMETRIA_GEN;

/* The examination's eye pressure, computed from its child rows so that it can never disagree
   with them: per eye, the newest measurement that holds a value for that eye (greatest
   OTO_FECHA, then greatest OTO_ID); empty without one. Read only: a write is refused. */
ALTER TABLE CL_OPTOMETRIAS
  ADD OPT_OD_TONO NUMERIC(15,8) COMPUTED BY ((
    SELECT FIRST 1 T.OTO_OD_TONOMETRIA FROM CL_OPT_TONOMETRIA T
     WHERE T.OTO_OPT_ID = CL_OPTOMETRIAS.ID AND T.OTO_OD_TONOMETRIA IS NOT NULL
     ORDER BY T.OTO_FECHA DESC NULLS LAST, T.OTO_ID DESC)),
  ADD OPT_OI_TONO NUMERIC(15,8) COMPUTED BY ((
    SELECT FIRST 1 T.OTO_OI_TONOMETRIA FROM CL_OPT_TONOMETRIA T
     WHERE T.OTO_OPT_ID = CL_OPTOMETRIAS.ID AND T.OTO_OI_TONOMETRIA IS NOT NULL
     ORDER BY T.OTO_FECHA DESC NULLS LAST, T.OTO_ID DESC));
COMMIT;

SET TERM ^ ;
/* Next value of the examination sequence. */
CREATE PROCEDURE CL_OPTOMETRIAS_AutoInc RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(CL_OPTOMETRIAS_GEN, 1);
END^

/* Next value of the eye-pressure sequence. */
CREATE PROCEDURE CL_OPT_TONOMETRIA_AutoInc RETURNS (ID BIGINT)
AS
BEGIN
  ID = GEN_ID(CL_OPT_TONOMETRIA_GEN, 1);
END^

/* Keeps the page markers (see the table) from the row being written. */
CREATE TRIGGER CL_OPTOMETRIAS_BIU FOR CL_OPTOMETRIAS ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  NEW.OPT_PRB_ANAMNESIS = IIF(CHAR_LENGTH(TRIM(NEW.OPT_ANAMNESIS_MOTIVO)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_ANAMNESIS_OCULAR)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_ANAMNESIS_MEDICO)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_ANAMNESIS_OCULAR_FAMILIAR)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_ANAMNESIS_MEDICO_FAMILIAR)) > 0
      OR TRIM(NEW.OPT_ANAMENSIS_TRATAMIENTOS) <> ''
      OR TRIM(NEW.OPT_ANAMNESIS_DESCR_ALERGIA) <> ''
      OR NEW.OPT_ANAMNESIS_DIABETIS_NO IS NOT NULL
      OR NEW.OPT_ANAMNESIS_DIABETIS_TIPO_1 IS NOT NULL
      OR NEW.OPT_ANAMNESIS_DIABETIS_TIPO_2 IS NOT NULL
      OR NEW.OPT_ANAMNESIS_HIPERTENSION IS NOT NULL
      OR NEW.OPT_ANAMNESIS_ALERGIA IS NOT NULL, 1, 0);
  NEW.OPT_PRB_PRELIMINARES = IIF(NEW.OPT_OD_TROPIA IS NOT NULL
      OR NEW.OPT_OD_TROPIA_ID IS NOT NULL
      OR NEW.OPT_OI_TROPIA IS NOT NULL
      OR NEW.OPT_OI_TROPIA_ID IS NOT NULL
      OR NEW.OPT_PPC_ROTURA IS NOT NULL
      OR NEW.OPT_PPC_RECOBRO IS NOT NULL
      OR NEW.OPT_PPC_HNL = 1
      OR NEW.OPT_PUP_IGUALES = 1
      OR NEW.OPT_PUP_REDONDAS = 1
      OR NEW.OPT_PUP_LUZ = 1
      OR NEW.OPT_PUP_MG_NEGATIVO = 1
      OR NEW.OPT_PUP_MG_POSITIVO = 1
      OR NEW.OPT_PUP_OD IS NOT NULL
      OR NEW.OPT_PUP_OI IS NOT NULL
      OR NEW.OPT_MO_SPEC = 1
      OR CHAR_LENGTH(TRIM(NEW.OPT_MO_PROBLEMAS)) > 0
      OR NEW.OPT_CC_OD_COMPLETO = 1
      OR CHAR_LENGTH(TRIM(NEW.OPT_CC_OD_RESTINGIDO)) > 0
      OR NEW.OPT_RA_OD_NORMAL = 1
      OR CHAR_LENGTH(TRIM(NEW.OPT_RA_OD_ANOMALIAS)) > 0
      OR NEW.OPT_CC_OI_COMPLETO = 1
      OR CHAR_LENGTH(TRIM(NEW.OPT_CC_OI_RESTINGIDO)) > 0
      OR NEW.OPT_RA_OI_NORMAL = 1
      OR CHAR_LENGTH(TRIM(NEW.OPT_RA_OI_ANOMALIAS)) > 0, 1, 0);
  NEW.OPT_PRB_ACOMODATIVAS = IIF(NEW.OPT_AA_PA_OD_DISTANCIA IS NOT NULL
      OR NEW.OPT_AA_PA_OD_POTENCIA IS NOT NULL
      OR NEW.OPT_AA_LN_OD IS NOT NULL
      OR NEW.OPT_AA_LN_OD_TOTAL IS NOT NULL
      OR NEW.OPT_AA_PA_OI_DISTANCIA IS NOT NULL
      OR NEW.OPT_AA_PA_OI_POTENCIA IS NOT NULL
      OR NEW.OPT_AA_LN_OI IS NOT NULL
      OR NEW.OPT_AA_LN_OI_TOTAL IS NOT NULL
      OR NEW.OPT_FA_FL_OD IS NOT NULL
      OR NEW.OPT_FA_FL_OI IS NOT NULL
      OR NEW.OPT_FA_FL_AO IS NOT NULL
      OR NEW.OPT_FA_LC_OD IS NOT NULL
      OR NEW.OPT_FA_LC_OI IS NOT NULL
      OR NEW.OPT_ARN IS NOT NULL
      OR NEW.OPT_ARP IS NOT NULL
      OR NEW.OPT_MEM_OD IS NOT NULL
      OR NEW.OPT_MEM_OI IS NOT NULL
      OR NEW.OPT_CCF IS NOT NULL, 1, 0);
  NEW.OPT_PRB_BINOCULARES = IIF(NEW.OPT_VG_H_LEJOS_POT IS NOT NULL
      OR NEW.OPT_VG_H_LEJOS_FOR_ID IS NOT NULL
      OR NEW.OPT_VG_H_CERCA_POT IS NOT NULL
      OR NEW.OPT_VG_H_CERCA_FOR_ID IS NOT NULL
      OR NEW.OPT_VG_V_LEJOS_POT IS NOT NULL
      OR NEW.OPT_VG_V_LEJOS_FOR_ID IS NOT NULL
      OR NEW.OPT_VG_V_CERCA_POT IS NOT NULL
      OR NEW.OPT_VG_V_CERCA_FOR_ID IS NOT NULL
      OR NEW.OPT_VM_H_LEJOS_POT IS NOT NULL
      OR NEW.OPT_VM_H_LEJOS_FOR_ID IS NOT NULL
      OR NEW.OPT_VM_H_CERCA_POT IS NOT NULL
      OR NEW.OPT_VM_H_CERCA_FOR_ID IS NOT NULL
      OR NEW.OPT_VM_V_LEJOS_POT IS NOT NULL
      OR NEW.OPT_VM_V_LEJOS_FOR_ID IS NOT NULL
      OR NEW.OPT_VM_V_CERCA_POT IS NOT NULL
      OR NEW.OPT_VM_V_CERCA_FOR_ID IS NOT NULL
      OR NEW.OPT_DIV_LEJOS_ROT IS NOT NULL
      OR NEW.OPT_DIV_LEJOS_REC IS NOT NULL
      OR NEW.OPT_CON_LEJOS_BORR IS NOT NULL
      OR NEW.OPT_CON_LEJOS_ROT IS NOT NULL
      OR NEW.OPT_CON_LEJOS_REC IS NOT NULL
      OR NEW.OPT_DIV_CERCA_BORR IS NOT NULL
      OR NEW.OPT_DIV_CERCA_ROT IS NOT NULL
      OR NEW.OPT_DIV_CERCA_REC IS NOT NULL
      OR NEW.OPT_CON_CERCA_BORR IS NOT NULL
      OR NEW.OPT_CON_CERCA_ROT IS NOT NULL
      OR NEW.OPT_CON_CERCA_REC IS NOT NULL
      OR NEW.OPT_SUP_LEJOS_ROT IS NOT NULL
      OR NEW.OPT_SUP_LEJOS_REC IS NOT NULL
      OR NEW.OPT_SUP_CERCA_ROT IS NOT NULL
      OR NEW.OPT_SUP_CERCA_REC IS NOT NULL
      OR NEW.OPT_INF_LEJOS_ROT IS NOT NULL
      OR NEW.OPT_INF_LEJOS_REC IS NOT NULL
      OR NEW.OPT_INF_CERCA_ROT IS NOT NULL
      OR NEW.OPT_INF_CERCA_REC IS NOT NULL
      OR NEW.OPT_FV_CICLOS IS NOT NULL, 1, 0);
  NEW.OPT_PRB_SENSORIALES = IIF(NEW.OPT_WO_CERCA_PLANA = 1
      OR NEW.OPT_WO_CERCA_SUP_OI = 1
      OR NEW.OPT_WO_CERCA_SUP_OD = 1
      OR NEW.OPT_WO_CERCA_ENDO = 1
      OR NEW.OPT_WO_CERCA_EXO = 1
      OR NEW.OPT_WO_LEJOS_PLANA = 1
      OR NEW.OPT_WO_LEJOS_SUP_OI = 1
      OR NEW.OPT_WO_LEJOS_SUP_OD = 1
      OR NEW.OPT_WO_LEJOS_ENDO = 1
      OR NEW.OPT_WO_LEJOS_EXO = 1
      OR NEW.OPT_ES_TITMUS = 1
      OR NEW.OPT_ES_RANDOT = 1
      OR NEW.OPT_ES_LANG = 1
      OR NEW.OPT_ES_MINUTOS_ARO IS NOT NULL
      OR NEW.OPT_VC_TEST_OD IS NOT NULL
      OR NEW.OPT_VC_FALLOS_OD IS NOT NULL
      OR NEW.OPT_VC_TEST_OI IS NOT NULL
      OR NEW.OPT_VC_FALLOS_OI IS NOT NULL, 1, 0);
  NEW.OPT_PRB_TERAPIA_VISUAL = IIF(NEW.OPT_TV_ACA_LEJOS_RELACION IS NOT NULL
      OR NEW.OPT_TV_ACA_CERCA_RELACION IS NOT NULL
      OR NEW.OPT_TV_ACO_FALLA_POSITIVO = 1
      OR NEW.OPT_TV_ACO_FALLA_NEGATIVO = 1
      OR NEW.OPT_TV_AA_INSUFICIENCIA = 1
      OR NEW.OPT_TV_AA_EXCESO = 1
      OR NEW.OPT_TV_AA_INFLEXIBILIDAD = 1
      OR NEW.OPT_TV_AA_MAL_SOSTENIDA = 1
      OR NEW.OPT_TV_AV_FORIA_VERTICAL = 1
      OR NEW.OPT_TV_VG_EXCESO_DIVER = 1
      OR NEW.OPT_TV_VG_INSUF_CONVER = 1
      OR NEW.OPT_TV_VG_INSUF_DIVER = 1
      OR NEW.OPT_TV_VG_EXCESO_CONVER = 1
      OR NEW.OPT_TV_VG_ENDOFORIA_BASICA = 1
      OR NEW.OPT_TV_VG_EXOFORIA_BASICA = 1
      OR NEW.OPT_TV_VG_VISION_BIN_INEFICAZ = 1
      OR CHAR_LENGTH(TRIM(NEW.OPT_TV_OBSERVACIONES)) > 0, 1, 0);
  NEW.OPT_PRB_BIOMICROSCOPIA = IIF(OCTET_LENGTH(NEW.OPT_BIOM_OD_1) >= 3
      OR OCTET_LENGTH(NEW.OPT_BIOM_OD_2) >= 3
      OR OCTET_LENGTH(NEW.OPT_BIOM_OD_3) >= 3
      OR OCTET_LENGTH(NEW.OPT_BIOM_OD_4) >= 3
      OR OCTET_LENGTH(NEW.OPT_BIOM_OI_1) >= 3
      OR OCTET_LENGTH(NEW.OPT_BIOM_OI_2) >= 3
      OR OCTET_LENGTH(NEW.OPT_BIOM_OI_3) >= 3
      OR OCTET_LENGTH(NEW.OPT_BIOM_OI_4) >= 3
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OD_1)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OD_2)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OD_3)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OD_4)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OI_1)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OI_2)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OI_3)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_BIOM_OBS_OI_4)) > 0, 1, 0);
  NEW.OPT_PRB_FONDO_OCULAR = IIF(OCTET_LENGTH(NEW.OPT_FONDO_OD_1) >= 3
      OR OCTET_LENGTH(NEW.OPT_FONDO_OD_2) >= 3
      OR OCTET_LENGTH(NEW.OPT_FONDO_OD_3) >= 3
      OR OCTET_LENGTH(NEW.OPT_FONDO_OD_4) >= 3
      OR OCTET_LENGTH(NEW.OPT_FONDO_OI_1) >= 3
      OR OCTET_LENGTH(NEW.OPT_FONDO_OI_2) >= 3
      OR OCTET_LENGTH(NEW.OPT_FONDO_OI_3) >= 3
      OR OCTET_LENGTH(NEW.OPT_FONDO_OI_4) >= 3
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OD_1)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OD_2)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OD_3)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OD_4)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OI_1)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OI_2)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OI_3)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_FONDO_OBS_OI_4)) > 0, 1, 0);
  NEW.OPT_PRB_TOPOGRAFIA_CORNEAL = IIF(OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OD_1) >= 3
      OR OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OD_2) >= 3
      OR OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OD_3) >= 3
      OR OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OD_4) >= 3
      OR OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OI_1) >= 3
      OR OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OI_2) >= 3
      OR OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OI_3) >= 3
      OR OCTET_LENGTH(NEW.OPT_TOPOGRAFIA_OI_4) >= 3
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OD_1)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OD_2)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OD_3)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OD_4)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OI_1)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OI_2)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OI_3)) > 0
      OR CHAR_LENGTH(TRIM(NEW.OPT_TOPOGRAFIA_OBS_OI_4)) > 0, 1, 0);
END^

/* CLI_UltimaOptometria: the customer's latest examination, the one routine every reader of
   "the latest examination" uses.
   In:  CLI_ID.
   Out: no row when the customer has no examination; else one row, ID and OPT_FECHA of the
        examination with the greatest OPT_FECHA and, among those of that moment, the greatest
        ID. An examination without date is older than any dated one. */
CREATE PROCEDURE CLI_UltimaOptometria (CLI_ID BIGINT) RETURNS (ID BIGINT, OPT_FECHA TIMESTAMP)
AS
BEGIN
  FOR SELECT FIRST 1 O.ID, O.OPT_FECHA FROM CL_OPTOMETRIAS O
       WHERE O.OPT_CLI_ID = :CLI_ID
       ORDER BY O.OPT_FECHA DESC NULLS LAST, O.ID DESC
        INTO :ID, :OPT_FECHA
  DO SUSPEND;
END^
/* CLI_Resumen as in the customers' script, now with the date of the latest examination:
   ULTIMAOPTOMETRIA is the OPT_FECHA of CLI_UltimaOptometria, empty without one. */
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
  ULTIMACONTACTOLOGIA = NULL;
  SUSPEND;
END^
SET TERM ; ^
COMMIT;

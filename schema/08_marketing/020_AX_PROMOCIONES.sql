/* Promotions: the rest of the columns (the sales document created those it reads), their key
   sequence, and the mailing a voucher was made for. */
ALTER TABLE AX_PROMOCIONES
  ADD PRM_EMP_ID                BIGINT,
  ADD PRM_EPL_ID                BIGINT,
  ADD PRM_PRG_ID                BIGINT,
  ADD PRM_PRS_ID                BIGINT,
  ADD PRM_PRV_ID                BIGINT,
  ADD PRM_MAR_ID                BIGINT,
  ADD PRM_PRD_ID                BIGINT,
  ADD PRM_DESCRIPCION           BLOB SUB_TYPE TEXT,
  ADD PRM_PER_IMPORTE_FIJO      NUMERIC(15,2),
  ADD PRM_PER_PORCENTAJE_FIJO   NUMERIC(15,8),
  ADD PRM_PRD_IMPORTE_FIJO      NUMERIC(15,2),
  ADD PRM_PRD_PORCENTAJE_FIJO   NUMERIC(15,8),
  ADD PRM_PRD_GENERO            INTEGER,
  ADD PRM_PRD_REGALO            INTEGER;
COMMIT;

/* The vouchers a mailing's recipients were given: undoing them takes exactly these. */
ALTER TABLE PR_PRODUCTOS ADD PRD_PROM_MAI_ID BIGINT;
COMMIT;
CREATE INDEX IX_PRD_PROM_MAI ON PR_PRODUCTOS (PRD_PROM_MAI_ID);
/* A sale's voucher is looked up by its promotion and sale. */
CREATE INDEX IX_PRD_PROM_VTA ON PR_PRODUCTOS (PRD_PROM_VTA_ID);
COMMIT;

CREATE GENERATOR AX_PROMOCIONES_GEN;
COMMIT;

SET TERM ^ ;
CREATE PROCEDURE AX_PROMOCIONES_AutoInc
RETURNS (NOU_VALOR BIGINT)
AS
BEGIN
  NOU_VALOR = GEN_ID(AX_PROMOCIONES_GEN, 1);
END^
SET TERM ; ^
COMMIT;

/* The log of text messages: one row per message an SMS service accepted. Rows are only added
   (by the sending module); nothing in the program deletes them. The key is
   gen_id(CL_SMS_GEN, 1) * 100 + CFG_RUB_ID, computed in the insert itself. */
CREATE TABLE CL_SMS (
  SMS_ID       BIGINT NOT NULL PRIMARY KEY,
  SMS_EMP_ID   BIGINT,                          -- the shop logged in when it was sent
  SMS_EPL_ID   BIGINT,                          -- the employee; empty for the technical account
  SMS_CLI_ID   BIGINT,                          -- the customer; empty when sent to a bare number
  SMS_FECHA    TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  SMS_MOVIL    VARCHAR(20),                     -- the number as sent, without the country prefix
  SMS_MENSAJE  VARCHAR(512)                     -- the text as sent
);
COMMIT;

CREATE GENERATOR CL_SMS_GEN;
COMMIT;

ALTER TABLE CL_SMS ADD CONSTRAINT FK_SMS_EMP FOREIGN KEY (SMS_EMP_ID) REFERENCES AX_EMPRESAS (ID);
ALTER TABLE CL_SMS ADD CONSTRAINT FK_SMS_EPL FOREIGN KEY (SMS_EPL_ID) REFERENCES AX_EMPLEADOS (ID);
ALTER TABLE CL_SMS ADD CONSTRAINT FK_SMS_CLI FOREIGN KEY (SMS_CLI_ID) REFERENCES CL_CLIENTES (ID);
COMMIT;

/* The history lists one period of one shop or of all. */
CREATE INDEX IX_SMS_FECHA ON CL_SMS (SMS_FECHA);
COMMIT;

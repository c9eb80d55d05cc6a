/* Customer columns of tables created before the customers (or in other subsystems) get their
   foreign key here, once every table exists. CLI_Fusionar finds the tables to merge through
   these keys, so a customer column without one would keep pointing at a merged customer. */
ALTER TABLE VT_VENTAS ADD CONSTRAINT FK_VTA_CLI FOREIGN KEY (VTA_CLI_ID) REFERENCES CL_CLIENTES (ID);
ALTER TABLE VT_FACTURA ADD CONSTRAINT FK_FAC_CLI FOREIGN KEY (FAC_CLI_ID) REFERENCES CL_CLIENTES (ID);
ALTER TABLE PR_PRODUCTOS ADD CONSTRAINT FK_PRD_PROM_CLI FOREIGN KEY (PRD_PROM_CLI_ID) REFERENCES CL_CLIENTES (ID);
ALTER TABLE CL_CLIENTES ADD CONSTRAINT FK_CLI_CC FOREIGN KEY (CLI_CC_ID) REFERENCES CL_CLIENTES (ID);
COMMIT;

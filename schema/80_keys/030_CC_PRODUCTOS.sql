/* The products of the corporate delivery notes, once the products exist. */
ALTER TABLE CC_ALB_LINEAS ADD CONSTRAINT FK_CAL_PRD FOREIGN KEY (CAL_PRD_ID) REFERENCES PR_PRODUCTOS (ID);
COMMIT;

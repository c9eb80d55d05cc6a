/* The lists of an ophthalmologist's card: its examinations, keratometries and sales of a
   period, each read from the collaborator's key and the date. */
CREATE INDEX IX_OPT_OFT_FECHA ON CL_OPTOMETRIAS (OPT_OFT_ID, OPT_FECHA);
CREATE INDEX IX_QUE_OFT_FECHA ON CL_QUERATOMETRIAS (QUE_OFT_ID, QUE_FECHA);
CREATE INDEX IX_VTA_OFT_FECHA ON VT_VENTAS (VTA_OFT_ID, VTA_FECHA);

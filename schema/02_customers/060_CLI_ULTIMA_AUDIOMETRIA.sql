/* CLI_UltimaAudiometria: the customer's latest audiometry, as CLI_UltimaOptometria does for
   examinations.
   In:  CLI_ID.
   Out: no row when the customer has no audiometry; else one row, ID and AUD_FECHA of the
        audiometry with the greatest AUD_FECHA and, among those of that moment, the greatest ID.
        An audiometry without date is older than any dated one. */
SET TERM ^ ;
CREATE PROCEDURE CLI_UltimaAudiometria (CLI_ID BIGINT) RETURNS (ID BIGINT, AUD_FECHA TIMESTAMP)
AS
BEGIN
  FOR SELECT FIRST 1 A.ID, A.AUD_FECHA FROM CL_AUDIOMETRIAS A
       WHERE A.AUD_CLI_ID = :CLI_ID
       ORDER BY A.AUD_FECHA DESC NULLS LAST, A.ID DESC
        INTO :ID, :AUD_FECHA
  DO SUSPEND;
END^
SET TERM ; ^
COMMIT;

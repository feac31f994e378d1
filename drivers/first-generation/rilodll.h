/* The exports of rilodll, the first-generation logger's protocol library.
 *
 * Plain C functions exported by name. Texts are zero-terminated 8-bit
 * strings; result texts go into the caller's buffers of at least 80
 * characters (the series description of GetFirstMeetreeks/GetNextMeetreeks
 * too). "long" arguments are 32-bit, "short" 16-bit.
 *
 * The library runs its protocol on a ticker thread of its own (started by the
 * first call of an export, stopped and joined when the library is unloaded);
 * every export takes the library's lock, so the exports may be called from
 * any one thread at a time. The library shows no dialog: a failure is its
 * result (and, while debugging is on, a line of the event log). The reset's
 * two questions have nobody to ask inside the library: they are written to
 * the event log and answered No (nothing is sent) and OK.
 */
#ifndef QRV_RILODLL_H
#define QRV_RILODLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QRV_RILODLL_BUILD)
#define RILODLL_API __attribute__((visibility("default")))
#else
#define RILODLL_API
#endif

/* Logs the version banner; 1. */
RILODLL_API int16_t RiloInfo(void);
/* 1 when the port (1..8) opened and the logger's memory is being read, 0 when
 * the port is not available or already in use. */
RILODLL_API int16_t OpenRiloComm(int16_t compoort, int16_t devicetype);
RILODLL_API void CloseRiloComm(void);
/* Progress of reading the logger's memory, 0..1000. */
RILODLL_API int16_t GetMeetreeksStatus(void);
/* The arguments of a series (GetFirstMeetreeks, GetNextMeetreeks), and their
 * names for passing them on. */
#define RILODLL_SERIES_PARAMS                                                                                          \
    char *datum, char *tijd, int32_t *meetreeks, int32_t *logint, int32_t *logaant, int16_t *sensnr,                   \
        int16_t *sens, char *descr, int16_t *limaant, int16_t *lim1, int16_t *lim2, int16_t *lim3, int16_t *lim4,      \
        int32_t *limtime1, int32_t *limtime2, int32_t *limtime3, int32_t *limtime4, int32_t *lim1cnt1,                 \
        int32_t *lim1cnt2, int32_t *lim1cnt3, int32_t *lim1cnt4, int32_t *lim1cnt5, int32_t *lim1cnt6,                 \
        int32_t *lim2cnt1, int32_t *lim2cnt2, int32_t *lim2cnt3, int32_t *lim2cnt4, int32_t *lim2cnt5,                 \
        int32_t *lim2cnt6, int32_t *lim3cnt1, int32_t *lim3cnt2, int32_t *lim3cnt3, int32_t *lim3cnt4,                 \
        int32_t *lim3cnt5, int32_t *lim3cnt6, int32_t *lim4cnt1, int32_t *lim4cnt2, int32_t *lim4cnt3,                 \
        int32_t *lim4cnt4, int32_t *lim4cnt5, int32_t *lim4cnt6, int16_t *max1, int16_t *max2, int16_t *max3,          \
        int16_t *max4, int16_t *max5, int16_t *max6
#define RILODLL_SERIES_ARGS                                                                                            \
    datum, tijd, meetreeks, logint, logaant, sensnr, sens, descr, limaant, lim1, lim2, lim3, lim4, limtime1,           \
        limtime2, limtime3, limtime4, lim1cnt1, lim1cnt2, lim1cnt3, lim1cnt4, lim1cnt5, lim1cnt6, lim2cnt1,            \
        lim2cnt2, lim2cnt3, lim2cnt4, lim2cnt5, lim2cnt6, lim3cnt1, lim3cnt2, lim3cnt3, lim3cnt4, lim3cnt5,            \
        lim3cnt6, lim4cnt1, lim4cnt2, lim4cnt3, lim4cnt4, lim4cnt5, lim4cnt6, max1, max2, max3, max4, max5, max6

RILODLL_API int16_t GetFirstMeetreeks(RILODLL_SERIES_PARAMS);
RILODLL_API int16_t GetNextMeetreeks(RILODLL_SERIES_PARAMS);
RILODLL_API int16_t GetDataStatus(int32_t meetreeks);
RILODLL_API int16_t GetFirstData(int32_t meetreeks, int16_t readmode, int16_t* xorstat, int16_t* sensor1,
                                 int16_t* sensor2, int16_t* sensor3, int16_t* sensor4, int16_t* sensor5,
                                 int16_t* sensor6);
RILODLL_API int16_t GetNextData(int32_t meetreeks, int16_t* sensor1, int16_t* sensor2, int16_t* sensor3,
                                int16_t* sensor4, int16_t* sensor5, int16_t* sensor6);
RILODLL_API int16_t GetUsrWriteStatus(void);
RILODLL_API int16_t ReadUsrSettings(char* datum, char* tijd, int16_t* celfahr, int16_t* fatalerror,
                                    int32_t* idnummer, int32_t* logint, int16_t* limitaantal, int16_t* limit1,
                                    int16_t* limit2, int16_t* limit3, int16_t* limit4, int32_t* limittime1,
                                    int32_t* limittime2, int32_t* limittime3, int32_t* limittime4, char* userstring,
                                    char* paintdescr);
RILODLL_API int16_t WriteUsrSettings(const char* datum, const char* tijd, int16_t celfahr, int32_t loginterval,
                                     int16_t limit1, int16_t limit2, int16_t limit3, int16_t limit4,
                                     int32_t limittime1, int32_t limittime2, int32_t limittime3, int32_t limittime4,
                                     const char* userstring, const char* description);
RILODLL_API int16_t StartGetRealTimeData(int16_t nCalibMode);
/* The ticks (50 ms) it waited for the logger to leave live mode. */
RILODLL_API int16_t StopGetRealTimeData(void);
RILODLL_API int16_t GetRealTimeData(int16_t* sensor1, int16_t* sensor2, int16_t* sensor3, int16_t* sensor4,
                                    int16_t* sensor5, int16_t* sensor6, int16_t* calval1, int16_t* calval2,
                                    int16_t* calval3, int16_t* calval4, int16_t* calval5, int16_t* calval6);
RILODLL_API int16_t ReadDiagnostics(int32_t* idnummer, int32_t* lastbatch, int16_t* fatalerror,
                                    int32_t* curlogstart, int16_t* blocksize);
/* Requests the upload of the default printer lines. */
RILODLL_API void UpLoadDefault(void);
/* The ID number and the 30 calibration values (6 sensors x 5 points); 0 while
 * the logger's memory is still being read. */
#define RILODLL_CALIBRATION_PARAMS(T)                                                                                  \
    T c1, T c2, T c3, T c4, T c5, T c6, T c7, T c8, T c9, T c10, T c11, T c12, T c13, T c14, T c15, T c16, T c17,      \
        T c18, T c19, T c20, T c21, T c22, T c23, T c24, T c25, T c26, T c27, T c28, T c29, T c30
#define RILODLL_CALIBRATION_ARGS                                                                                       \
    c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, c18, c19, c20, c21, c22, c23, c24, c25, \
        c26, c27, c28, c29, c30
RILODLL_API int16_t ReadFactorySettings(int32_t* idnummer, RILODLL_CALIBRATION_PARAMS(int16_t*));
/* Requests a factory write of the ID and table (low 16 bits of each); 1, or 0
 * while the logger's memory is still being read. */
RILODLL_API int16_t WriteFactorySettings(int32_t idnummer, RILODLL_CALIBRATION_PARAMS(int32_t));
/* Asks, then sends the reset command; the answer to the last question. */
RILODLL_API int16_t ResetPyrox(void);
/* Requests the clock restart. */
RILODLL_API void RestartRTC(void);
/* Requests clearing every series; 1, or 0 while the memory is being read. */
RILODLL_API int16_t ClearBatches(void);
/* Non-zero switches the event log on, 0 off. */
RILODLL_API void SetDebugMode(int16_t mode);
/* Reads "px_info.dat" of the state folder over the memory image; non-zero
 * when the file could be opened (an empty one is made when missing). */
RILODLL_API int16_t ReadInfo(void);
/* Writes the memory image (66,845 bytes) to "px_info.dat" in the state folder
 * ($XDG_STATE_HOME/QRV); non-zero when written. */
RILODLL_API int16_t DumpInfo(void);

#ifdef __cplusplus
}
#endif

#endif

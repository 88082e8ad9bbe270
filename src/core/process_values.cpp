#include "core/process_values.h"

ClinicProfile clinicProfile;
QString NoticeTitle;

QString selectedPatientId;
QString selectedDrugId;
int drugDialogMode = 0;
int visitQueryMode = simpleVisitQuery;
QStringList advancedQueryClauses(12);

qint64 currentPatientId = 0;
QString currentPatientPinyin;
qint64 nextVisitNumber = 0;
bool patientLoadGuard = false;

void setStartupProfile() {
    NoticeTitle = QStringLiteral("澄溪软件温馨提示！");
    clinicProfile.clinicName = QStringLiteral("桐湾镇南岭村卫生室");
    clinicProfile.userName = QStringLiteral("Korvan");
    // The program has no setting for the physician; this name stands on the
    // prints until the clinic's own is entered in the code.
    clinicProfile.doctorName = QStringLiteral("值班医师");
}

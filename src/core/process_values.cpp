#include "core/process_values.h"

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <vector>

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

ClinicProfile startupProfile() {
    ClinicProfile profile;
    profile.clinicName = QStringLiteral("桐湾镇南岭村卫生室");
    profile.userName = QStringLiteral("Korvan");
    // Until the clinic names its doctors, this name stands on the prints and
    // in the visits.
    profile.doctorName = QStringLiteral("值班医师");
    return profile;
}

void setStartupProfile() {
    NoticeTitle = QStringLiteral("澄溪软件温馨提示！");
    clinicProfile = startupProfile();
}

namespace {

struct ProfileFollower {
    QPointer<QObject> context;
    std::function<void()> show;
};

std::vector<ProfileFollower> &profileFollowers() {
    static std::vector<ProfileFollower> followers;
    return followers;
}

void forgetClosedFollowers() {
    auto &followers = profileFollowers();
    followers.erase(std::remove_if(followers.begin(), followers.end(),
                                   [](const ProfileFollower &f) { return f.context.isNull(); }),
                    followers.end());
}

}  // namespace

void setClinicProfile(const ClinicProfile &profile) {
    if (profile == clinicProfile) return;
    clinicProfile = profile;
    forgetClosedFollowers();
    // A copy: a follower may open a window that starts following in turn.
    const std::vector<ProfileFollower> followers = profileFollowers();
    for (const ProfileFollower &follower : followers)
        if (follower.context) follower.show();
}

void followClinicProfile(QObject *context, const std::function<void()> &show) {
    show();
    forgetClosedFollowers();
    profileFollowers().push_back({context, show});
}

// Which class reads which RecordType.
#include "uTachy1CActivityRecords.h"
#include "uTachy1CEventRecords.h"
#include "uTachy1COverviewRecords.h"
#include "uTachy1CTechnicalRecords.h"

namespace vu1c {

// Returns a new, empty record object for a record type byte. The unique_ptr gives the caller sole
// ownership, and a code with no case here still yields an object, never null.
std::unique_ptr<TRecord> MakeRecord(std::uint8_t recordType)
{
    // Each case only picks the class. The layout version is not known here, so classes whose size
    // depends on it, such as VuIdentification and VuCalibrationRecord, receive it later through
    // LoadFields.
    switch (recordType) {
    case rt::ActivityChangeInfo: return std::make_unique<TActivityChangeInfo>();
    case rt::CardSlotsStatus: return std::make_unique<TCardSlotsStatus>();
    case rt::CurrentDateTime: return std::make_unique<TCurrentDateTime>();
    case rt::MemberStateCertificate: return std::make_unique<TMemberStateCertificate>();
    case rt::OdometerValueMidnight: return std::make_unique<TOdometerValueMidnight>();
    case rt::DateOfDayDownloaded: return std::make_unique<TDateOfDayDownloaded>();
    // The same signature class serves every response that ends with a Signature array.
    case rt::Signature: return std::make_unique<TSignature>();
    case rt::SpecificConditionRecord: return std::make_unique<TSpecificConditionRecord>();
    case rt::VehicleIdentificationNumber: return std::make_unique<TVehicleIdentificationNumber>();
    // Version 1 of the overview carries VehicleRegistrationNumber and version 2 carries
    // VehicleRegistrationIdentification. Both codes are mapped, so either array is read.
    case rt::VehicleRegistrationNumber: return std::make_unique<TVehicleRegistrationNumber>();
    // Inside vu1c this names the smart VU's calibration record, which holds the generation 1 class
    // of the same name for its first fields.
    case rt::VuCalibrationRecord: return std::make_unique<TVuCalibrationRecord>();
    case rt::VuCardIWRecord: return std::make_unique<TVuCardIWRecord>();
    case rt::VuCardRecord: return std::make_unique<TVuCardRecord>();
    case rt::VuCertificate: return std::make_unique<TVuCertificate>();
    // These three come from the overview records, whose card numbers carry a generation.
    case rt::VuCompanyLocksRecord: return std::make_unique<TVuCompanyLocksRecord>();
    case rt::VuControlActivityRecord: return std::make_unique<TVuControlActivityRecord>();
    case rt::VuDetailedSpeedBlock: return std::make_unique<TVuDetailedSpeedBlock>();
    case rt::VuDownloadablePeriod: return std::make_unique<TVuDownloadablePeriod>();
    case rt::VuDownloadActivityData: return std::make_unique<TVuDownloadActivityData>();
    case rt::VuEventRecord: return std::make_unique<TVuEventRecord>();
    case rt::VuGNSSADRecord: return std::make_unique<TVuGnssAdRecord>();
    case rt::VuITSConsentRecord: return std::make_unique<TVuItsConsentRecord>();
    case rt::VuFaultRecord: return std::make_unique<TVuFaultRecord>();
    case rt::VuIdentification: return std::make_unique<TVuIdentification>();
    case rt::VuOverSpeedingControlData: return std::make_unique<TVuOverSpeedingControlData>();
    case rt::VuOverSpeedingEventRecord: return std::make_unique<TVuOverSpeedingEventRecord>();
    case rt::VuPlaceDailyWorkPeriodRecord: return std::make_unique<TVuPlaceDailyWorkPeriodRecord>();
    case rt::VuTimeAdjustmentRecord: return std::make_unique<TVuTimeAdjustmentRecord>();
    case rt::VuPowerSupplyInterruptionRecord: return std::make_unique<TVuPowerSupplyInterruptionRecord>();
    // Paired sensors and coupled GNSS facilities share TSensorRecord's 28-byte layout. Only the
    // caption of their date differs.
    case rt::SensorPairedRecord: return std::make_unique<TSensorPairedRecord>();
    case rt::SensorExternalGNSSCoupledRecord: return std::make_unique<TSensorExternalGnssCoupledRecord>();
    case rt::VuBorderCrossingRecord: return std::make_unique<TVuBorderCrossingRecord>();
    case rt::VuLoadUnloadRecord: return std::make_unique<TVuLoadUnloadRecord>();
    case rt::VehicleRegistrationIdentification: return std::make_unique<TVehicleRegistrationIdentification>();
    // SensorPaired (07h) and VuTimeAdjustmentGNSSRecord (1Dh) have no layout in
    // any download response; they stay bytes, like every other code.
    default: return std::make_unique<TRawRecord>();
    }
}

} // namespace vu1c

/*
 * Decodes the ФЛК-382 passport. passportHead yields the system count, and each system's 64-byte
 * block then supplies kind, channels, flow limits and minimum temperature difference. Systems 1
 * and 2 can then be merged, and TaSystemNo is chosen last.
 */
#include "archive/family382/Family382.h"

#include "archive/Families.h"
#include "archive/PassportFields.h"
#include "base/ByteOrder.h"

namespace kelvo::f382 {

void decodePassport(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r)
{
    TDevInfo &d = r.info;
    const int n = passportHead(rtc, Family382, 2016, d);
    // A count of 0 leaves every system not present.
    if (n == 0)
        return;
    for (int i = 1; i <= n; ++i) {
        // System i's block starts at 1536 + 64·(i − 1), so system 3 starts at 1664.
        const int b = 1536 + 64 * (i - 1);
        TSystemInfo &s = d.Systems[i];
        s.Present = true;
        s.Kind = ByteAt(rtc, b);
        // Channels are stored from 0; 0xFF + 1 does not fit a channel byte and
        // leaves the slot unused.
        const int fc = FlowChannelCount382(s.Kind);
        const int tc = TempChannelCount382(s.Kind);
        for (int k = 1; k <= fc; ++k)
            s.G[k] = uint8_t(ByteAt(rtc, b + 4 + k) + 1);
        for (int k = 1; k <= tc; ++k) {
            s.T[k] = uint8_t(ByteAt(rtc, b + 12 + k) + 1);
            s.P[k] = uint8_t(ByteAt(rtc, b + 20 + k) + 1);
        }
        flowLimits(rtc, {200, 223, 219}, Du_382, s);
        s.MinDeltaT = float(ByteAt(rtc, b + 40));
    }

    // With Combine382, a kind-8 system 1 and a kind 1 or 6 system 2 become one kind-13 system 1.
    // System 2's first flow fills slot 3, a kind-6 system 2 also gives its T[2] as T[3], and
    // system 2 is then marked absent.
    if (opt.Combine382 && d.Systems[1].Present && d.Systems[2].Present && d.Systems[1].Kind == 8
        && (d.Systems[2].Kind == 1 || d.Systems[2].Kind == 6)) {
        TSystemInfo &s1 = d.Systems[1];
        TSystemInfo &s2 = d.Systems[2];
        s1.Kind = 13;
        copyFlowSlot(s1, 3, s2, 1);
        if (s2.Kind == 6)
            s1.T[3] = s2.T[2];
        s2.Present = false;
    }

    // The last present kind-1 system whose first temperature channel is 6 wins; when none
    // qualifies, TaSystemNo keeps its value.
    for (int i = 1; i <= 4; ++i)
        if (d.Systems[i].Present && d.Systems[i].Kind == 1 && d.Systems[i].T[1] == 6)
            d.TaSystemNo = i;
}

} // namespace kelvo::f382

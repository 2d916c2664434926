package jp.co.norvane.android.compliance.vexaplugin;

import velmont.jnitest.CallLog;

/** A plug-in whose show and isAgreed have other signatures and whose listener class is absent. */
public class NVCAgreementManagerPlugin {
    public static void show(int version, String url) { CallLog.record("wrong show"); }

    public static boolean isAgreed(long version) {
        CallLog.record("wrong isAgreed");
        return true;
    }

    public static void release() { CallLog.record("release"); }
}

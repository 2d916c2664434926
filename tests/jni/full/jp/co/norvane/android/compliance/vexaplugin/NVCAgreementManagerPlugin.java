package jp.co.norvane.android.compliance.vexaplugin;

import velmont.jnitest.CallLog;
import velmont.jnitest.NativeLoader;

/** Stand-in for the terms-agreement plug-in: records calls and answers through the last listener. */
public class NVCAgreementManagerPlugin {
    private static NVComplianceVexaPluginListener lastListener;

    public static void show(NVComplianceVexaPluginListener listener, int version, String url, boolean force,
                            boolean second, String third, String fourth, String fifth) {
        lastListener = listener;
        CallLog.record("show", listener == null ? "null" : String.valueOf(listener.nativeListener), version, url,
                       force, second, third, fourth, fifth);
    }

    public static boolean isAgreed(int version) {
        CallLog.record("isAgreed", version);
        return String.valueOf(version).equals(CallLog.answer("agreedVersion", ""));
    }

    public static void resetAgreement() { CallLog.record("resetAgreement"); }

    public static void release() { CallLog.record("release"); }

    /** The user answered the page shown last; it reports from the Java UI thread. */
    public static void answer(final String answer) throws InterruptedException {
        final NVComplianceVexaPluginListener listener = lastListener;
        NativeLoader.runOnOtherThread(() -> listener.report(answer, listener.nativeListener));
    }

    /** An answer carrying any address at all, as a stale or forged listener would send. */
    public static void answerWithAddress(final String answer, final long address) throws InterruptedException {
        final NVComplianceVexaPluginListener listener = lastListener != null ? lastListener
                                                                           : new NVComplianceVexaPluginListener(0);
        NativeLoader.runOnOtherThread(() -> listener.report(answer, address));
    }
}

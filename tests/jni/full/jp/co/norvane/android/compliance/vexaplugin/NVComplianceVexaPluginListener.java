package jp.co.norvane.android.compliance.vexaplugin;

import velmont.jnitest.CallLog;

/** Stand-in for the plug-in's listener: keeps the native listener address and reports answers to it. */
public class NVComplianceVexaPluginListener {
    final long nativeListener;

    public NVComplianceVexaPluginListener(long nativeListener) {
        this.nativeListener = nativeListener;
        CallLog.record("NVComplianceVexaPluginListener", nativeListener);
    }

    public native void OnPluginAgree(long nativeListener);
    public native void OnPluginCancel(long nativeListener);
    public native void OnPluginDecline(long nativeListener);
    public native void OnPluginDismiss(long nativeListener);

    void report(String answer, long address) {
        switch (answer) {
            case "Agree": OnPluginAgree(address); break;
            case "Cancel": OnPluginCancel(address); break;
            case "Decline": OnPluginDecline(address); break;
            case "Dismiss": OnPluginDismiss(address); break;
            default: throw new IllegalArgumentException(answer);
        }
    }
}

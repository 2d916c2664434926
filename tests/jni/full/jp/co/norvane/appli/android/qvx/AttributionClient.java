package jp.co.norvane.appli.android.qvx;

import velmont.jnitest.CallLog;

/** Stand-in for the app's front of the attribution service's client. */
public class AttributionClient {
    public static void start(String appToken, String environment, String logLevel) {
        CallLog.record("AttributionClient.start", appToken, environment, logLevel);
    }

    public static void onPause() { CallLog.record("AttributionClient.onPause"); }

    public static void onResume() { CallLog.record("AttributionClient.onResume"); }

    public static void trackEvent(String eventToken) { CallLog.record("AttributionClient.trackEvent", eventToken); }
}

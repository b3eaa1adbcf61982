// Names and strings with letters outside ASCII: Latin-1 (é, ï, ß, ñ), other
// BMP letters (Greek, Cyrillic, the euro sign in a string) and a character
// outside the BMP in a string. The class names a member of a nested class
// with a non-ASCII name, so descriptors carry such letters too.
public class NonAscii {
    static class Straße {
        String wert = "Weiß";
    }

    static int café = 3;
    static String naïveΩ = "señor ЖЖ € \uD83D\uDE00 ÿ";

    static String grüßen(Straße s, int größe) {
        return "Grüß " + s.wert + " " + größe;
    }

    public static void main(String[] args) throws Exception {
        café += 1;
        System.out.println(café + " " + naïveΩ + " " + grüßen(new Straße(), 7));
        for (java.lang.reflect.Field f : NonAscii.class.getDeclaredFields())
            System.out.println("field " + f.getName());
        System.out.println(NonAscii.class.getDeclaredMethod("grüßen", Straße.class, int.class).getName());
    }
}
